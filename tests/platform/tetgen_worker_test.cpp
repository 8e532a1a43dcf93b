// The TetGen worker program gives, bit for bit, what TetGen gives when it
// runs in the caller's process on the same input with the switch string the
// engine used before it had a worker (quiet, where the worker prints TetGen's
// stages, or its whole trace); and it refuses a garbled job without crashing.
#include "tetgen_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

using mgs::tetra::tetgen_input;
using mgs::tetra::tetgen_job;
using mgs::tetra::tetgen_output;

// An axis-aligned box, n by n triangle pairs per side, normals outwards,
// each side its own marker (first_marker + side).
void add_box(tetgen_input& in, const double lo[3], const double hi[3], int n, int first_marker) {
  for (int axis = 0; axis < 3; ++axis) {
    for (int side = 0; side < 2; ++side) {
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      const int base = static_cast<int>(in.points.size() / 3) + 1;
      for (int i = 0; i <= n; ++i) {
        for (int j = 0; j <= n; ++j) {
          double p[3];
          p[axis] = side == 0 ? lo[axis] : hi[axis];
          p[u] = lo[u] + (hi[u] - lo[u]) * i / n;
          p[v] = lo[v] + (hi[v] - lo[v]) * j / n;
          in.points.insert(in.points.end(), p, p + 3);
        }
      }
      for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
          const int a = base + i * (n + 1) + j, b = a + n + 1, c = b + 1, d = a + 1;
          // (u, v, axis) is right-handed: a, b, c turns about +axis.
          const int t[2][3] = {{a, b, c}, {a, c, d}};
          for (const auto& tri : t) {
            if (side == 0) {
              in.triangles.insert(in.triangles.end(), {tri[0], tri[2], tri[1]});
            } else {
              in.triangles.insert(in.triangles.end(), {tri[0], tri[1], tri[2]});
            }
            in.triangle_markers.push_back(first_marker + 2 * axis + side);
          }
        }
      }
    }
  }
}

// Box sides share their edge points: unshared duplicates would make TetGen
// see a crack. Merging equal coordinates keeps the input closed.
void merge_points(tetgen_input& in) {
  std::vector<double> kept;
  std::vector<int> index(in.points.size() / 3);
  for (std::size_t p = 0; p < index.size(); ++p) {
    int found = 0;
    for (std::size_t q = 0; q < kept.size() / 3 && found == 0; ++q)
      if (kept[3 * q] == in.points[3 * p] && kept[3 * q + 1] == in.points[3 * p + 1] &&
          kept[3 * q + 2] == in.points[3 * p + 2])
        found = static_cast<int>(q) + 1;
    if (found == 0) {
      kept.insert(kept.end(), in.points.begin() + 3 * p, in.points.begin() + 3 * p + 3);
      found = static_cast<int>(kept.size() / 3);
    }
    index[p] = found;
  }
  for (int& v : in.triangles) v = index[v - 1];
  in.points = kept;
}

tetgen_input box_in_box(bool inner) {
  tetgen_input in;
  const double lo[3] = {0, 0, 0}, hi[3] = {1, 1.2, 0.9};
  add_box(in, lo, hi, 5, 1);
  if (inner) {
    const double ilo[3] = {0.3, 0.35, 0.25}, ihi[3] = {0.6, 0.7, 0.55};
    add_box(in, ilo, ihi, 3, 11);
  }
  merge_points(in);
  return in;
}

// Runs the worker program on the request; its exit status, and its result
// in *result.
int run_worker_program(const std::string& request, std::string* result) {
  const int job = memfd_create("job", MFD_CLOEXEC);
  const int reply = memfd_create("reply", MFD_CLOEXEC);
  EXPECT_EQ(write(job, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  EXPECT_EQ(lseek(job, 0, SEEK_SET), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, job, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_adddup2(&actions, reply, 3);
  char program[] = OSTREL_TETGEN_WORKER;
  char* argv[] = {program, nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = -1;
  if (spawned == 0) {
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
  }
  struct stat info {};
  fstat(reply, &info);
  result->resize(static_cast<std::size_t>(info.st_size));
  if (!result->empty()) {
    EXPECT_EQ(pread(reply, &(*result)[0], result->size(), 0), info.st_size);
  }
  close(job);
  close(reply);
  EXPECT_EQ(spawned, 0);
  return status;
}

struct identity_case {
  const char* name;
  bool inner_box;
  bool sizes;
  // As the engine writes them for these runs, quiet; the worker gets them
  // without the Q, or with the trace (V) in its place.
  const char* switches;
  bool traced;
};

class tetgen_worker_identity : public ::testing::TestWithParam<identity_case> {};

TEST_P(tetgen_worker_identity, gives_what_tetgen_gives_in_process) {
  const identity_case& c = GetParam();
  tetgen_job job;
  job.use_sizes = c.sizes;
  const std::string quiet = c.switches;
  ASSERT_EQ(quiet.back(), 'Q');
  const std::string printing = quiet.substr(0, quiet.size() - 1) + (c.traced ? "V" : "");
  tetgen_input input = box_in_box(c.inner_box);
  if (c.sizes)
    for (std::size_t p = 0; p < input.points.size() / 3; ++p)
      input.point_sizes.push_back(0.08 + 0.2 * input.points[3 * p]);

  std::string reply;
  const int status = run_worker_program(mgs::tetra::encode_request(printing, job, input), &reply);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  tetgen_output from_worker;
  ASSERT_EQ(mgs::tetra::decode_reply(reply, from_worker), 0);

  mgs::tetra::tetgen_request here;
  here.switches = quiet;
  here.kind = job.kind;
  here.use_sizes = job.use_sizes;
  here.input = input;
  tetgen_output in_process;
  ASSERT_EQ(mgs::tetra::run_tetgen_here(here, in_process), 0);

  ASSERT_GT(in_process.tetrahedra.size(), 4 * 50u);
  EXPECT_TRUE(from_worker.points == in_process.points);
  EXPECT_TRUE(from_worker.tetrahedra == in_process.tetrahedra);
  EXPECT_TRUE(from_worker.tetrahedron_regions == in_process.tetrahedron_regions);
  EXPECT_TRUE(from_worker.triangles == in_process.triangles);
  EXPECT_TRUE(from_worker.triangle_markers == in_process.triangle_markers);
  EXPECT_TRUE(from_worker.segments == in_process.segments);
  EXPECT_TRUE(from_worker.segment_markers == in_process.segment_markers);
}

INSTANTIATE_TEST_SUITE_P(
    runs, tetgen_worker_identity,
    ::testing::Values(identity_case{"quality_only", false, false, "pq1.3/0YAO2/7JQ", false},
                      identity_case{"two_regions_with_volume_bound", true, false,
                                    "pq1.3/0a0.0005YAO2/7JQ", false},
                      identity_case{"sizes_at_points", true, true, "pq1.2/0mYAO2/7JQ", false},
                      identity_case{"optimised_harder_traced", true, false,
                                    "pq1.4/10a0.001YAO4/7o/160JQ", true}),
    [](const ::testing::TestParamInfo<identity_case>& info) { return info.param.name; });

TEST(tetgen_worker, refuses_a_garbled_job_with_an_exit_status) {
  std::string reply;
  for (const std::string& job :
       {std::string(), std::string("\x05\0\0\0", 4), std::string(64, '\xff')}) {
    const int status = run_worker_program(job, &reply);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_TRUE(reply.empty());
  }
}

}  // namespace
