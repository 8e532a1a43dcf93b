// The parallel tetrahedral mesher run over MPI ranks: on 2 and 4 ranks each
// fixture gives a conforming mesh with the right subdomains and about as
// many tetrahedra as one process meshing it the same way; a stop and a rank
// that dies end every rank.
#include <meshgems/engine_control.h>
#include <meshgems/meshgems.h>
#include <meshgems/tetra_hpc.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/tetra_shapes.h"
#include "support/volume_fixtures.h"
#include "tetra_hpc/rank_job.h"

extern char** environ;

namespace {

using ostrel_test::surface;
using triple = std::array<int, 3>;

constexpr int progress_code = 9001;

// A context whose interrupt answer turns to "stop" once the run's progress
// passes `stop_at` percent (never, by default).
struct run_context {
  meshgems_context_t* context = meshgems_context_new();
  double stop_at = 1000;
  bool stop = false;
  std::string errors;
  run_context() {
    (void)meshgems_context_set_message_callback(context, &on_message, this);
    (void)meshgems_context_set_interrupt_callback(context, &on_interrupt, this);
  }
  ~run_context() { meshgems_context_delete(context); }
  run_context(const run_context&) = delete;
  run_context& operator=(const run_context&) = delete;
  static int on_message(meshgems_message_t* m, void* self) {
    auto* c = static_cast<run_context*>(self);
    int code = 0;
    (void)meshgems_message_get_code(m, &code);
    if (code == progress_code) {
      double percent = 0;
      if (meshgems_message_get_real_data(m, 1, 1, &percent) == 0 && percent >= c->stop_at)
        c->stop = true;
    } else if (code < 0) {
      const char* text = nullptr;
      (void)meshgems_message_get_description(m, &text);
      if (text != nullptr) c->errors += std::string(text) + "\n";
    }
    return 0;
  }
  static int on_interrupt(int* answer, void* self) {
    *answer = static_cast<run_context*>(self)->stop ? 1 : 0;
    return 0;
  }
};

double enclosed_volume(const surface& s) {
  double v = 0;
  for (int t = 0; t < s.triangle_count(); ++t) {
    const double* a = &s.xyz[3 * (s.triangles[3 * t] - 1)];
    const double* b = &s.xyz[3 * (s.triangles[3 * t + 1] - 1)];
    const double* c = &s.xyz[3 * (s.triangles[3 * t + 2] - 1)];
    v += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
          a[2] * (b[0] * c[1] - b[1] * c[0])) /
         6.0;
  }
  return v;
}

struct meshed {
  int status = -1;
  std::string errors;
  int tetrahedra = 0;
  std::string faults;                   // what the mesh gets wrong, one line each
  std::map<int, double> volume_of_tag;  // per subdomain tag
  std::vector<long long> first_side;    // per subdomain, as the rank job takes it
};

triple sorted(int a, int b, int c) {
  triple t{a, b, c};
  std::sort(t.begin(), t.end());
  return t;
}

// Reads the result back and checks it on its own: positive tetrahedra, no
// face used by more than two, faces used once exactly the input triangles,
// faces between two tags only on input triangles, volume the enclosed one.
void inspect(meshgems_mesh_t* m, const surface& s, double expected, meshed& out) {
  int nt = 0, nsub = 0;
  (void)meshgems_mesh_get_tetrahedron_count(m, &nt);
  out.tetrahedra = nt;
  std::set<triple> input;
  for (int t = 0; t < s.triangle_count(); ++t)
    input.insert(sorted(s.triangles[3 * t], s.triangles[3 * t + 1], s.triangles[3 * t + 2]));
  std::map<triple, std::vector<int>> faces;
  int non_positive = 0;
  double total = 0;
  for (int t = 1; t <= nt; ++t) {
    int v[4], tag = 0;
    (void)meshgems_mesh_get_tetrahedron_vertices(m, t, v);
    (void)meshgems_mesh_get_tetrahedron_tag(m, t, &tag);
    double p[4][3];
    for (int k = 0; k < 4; ++k) (void)meshgems_mesh_get_vertex_coordinates(m, v[k], p[k]);
    double u[3], w[3], z[3];
    for (int j = 0; j < 3; ++j) {
      u[j] = p[1][j] - p[0][j];
      w[j] = p[2][j] - p[0][j];
      z[j] = p[3][j] - p[0][j];
    }
    const double vol = ((u[1] * w[2] - u[2] * w[1]) * z[0] + (u[2] * w[0] - u[0] * w[2]) * z[1] +
                        (u[0] * w[1] - u[1] * w[0]) * z[2]) /
                       6.0;
    if (vol <= 0) ++non_positive;
    total += vol;
    out.volume_of_tag[tag] += vol;
    for (int k = 0; k < 4; ++k)
      faces[sorted(v[(k + 1) % 4], v[(k + 2) % 4], v[(k + 3) % 4])].push_back(tag);
  }
  int once_not_input = 0, crowded = 0, walls = 0;
  std::size_t once = 0;
  for (const auto& [f, tags] : faces) {
    if (tags.size() > 2) ++crowded;
    if (tags.size() == 1) {
      ++once;
      if (input.count(f) == 0) ++once_not_input;
    }
    if (tags.size() == 2 && tags[0] != tags[1] && input.count(f) == 0) ++walls;
  }
  std::size_t walls_on_input = 0;
  for (const triple& f : input) {
    const auto at = faces.find(f);
    if (at != faces.end() && at->second.size() == 2) ++walls_on_input;
  }
  if (non_positive > 0) out.faults += std::to_string(non_positive) + " tetrahedra not positive\n";
  if (crowded > 0) out.faults += std::to_string(crowded) + " faces in more than two tetrahedra\n";
  if (once_not_input > 0) out.faults += std::to_string(once_not_input) + " cracks\n";
  if (once + walls_on_input != input.size()) out.faults += "input triangles lost\n";
  if (walls > 0) out.faults += std::to_string(walls) + " tag changes off the input walls\n";
  if (std::fabs(total - expected) > 1e-9 * expected)
    out.faults += "volume " + std::to_string(total) + " not " + std::to_string(expected) + "\n";
  (void)meshgems_mesh_get_subdomain_count(m, &nsub);
  for (int i = 1; i <= nsub; ++i) {
    int face_tag = 0, side = 0, face = 0, tag = 0;
    (void)meshgems_mesh_get_subdomain_description(m, i, &face_tag, &side, &face, &tag);
    out.first_side.push_back(2LL * (face - 1) + (side == 1 ? 0 : 1));
  }
}

meshed run(const surface& s, int ranks, run_context& c,
           const std::map<std::string, std::string>& more = {}, double volume = 0) {
  meshed out;
  meshgems_mesh_t* input = ostrel_test::make_engine_mesh(c.context, s);
  meshgems_tetra_hpc_session_t* session = meshgems_tetra_hpc_session_new(c.context);
  (void)meshgems_tetra_hpc_set_input_mesh(session, input);
  (void)meshgems_tetra_hpc_set_param(session, "ranks", std::to_string(ranks).c_str());
  // Four ranks on a two-core machine need the launcher's leave.
  (void)meshgems_tetra_hpc_set_param(session, "ranks_launcher_args", "--oversubscribe");
  for (const auto& [name, value] : more)
    (void)meshgems_tetra_hpc_set_param(session, name.c_str(), value.c_str());
  out.status = meshgems_tetra_hpc_mesh(session);
  out.errors = c.errors;
  meshgems_mesh_t* result = nullptr;
  if (out.status == 0 && meshgems_tetra_hpc_get_mesh(session, &result) == 0) {
    inspect(result, s, volume > 0 ? volume : enclosed_volume(s), out);
    (void)meshgems_tetra_hpc_regain_mesh(session, result);
  }
  meshgems_tetra_hpc_session_delete(session);
  meshgems_mesh_delete(input);
  return out;
}

// The same job meshed by the rank program on a single rank, started here
// under the launcher directly: the count the distributed runs should match.
int single_rank_count(const surface& s, const std::vector<long long>& first_side, double max_size) {
  mgs::tetra_hpc::rank_job job;
  job.input.xyz = s.xyz;
  job.input.triangles = s.triangles;
  job.sizes.max_size = max_size;
  job.first_side = first_side;
  char folder[] = "/tmp/ostrel-rank-test-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return -1;
  const std::string job_path = std::string(folder) + "/job";
  const std::string result_path = std::string(folder) + "/result";
  {
    std::ofstream f(job_path, std::ios::binary);
    f << mgs::tetra_hpc::write_rank_job(job);
  }
  std::vector<std::string> words = {"mpirun", "-np",    "1",        OSTREL_RANK_PROGRAM,
                                    "--job",  job_path, "--result", result_path};
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  pid_t pid = -1;
  int status = -1;
  if (::posix_spawnp(&pid, "mpirun", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  (void)::waitpid(pid, &status, 0);
  std::ifstream in(result_path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  (void)::unlink(job_path.c_str());
  (void)::unlink(result_path.c_str());
  (void)::rmdir(folder);
  if (status != 0) return -1;
  const auto out = mgs::tetra_hpc::read_output(bytes);
  return out.failed ? -1 : static_cast<int>(out.tetrahedra.size() / 4);
}

// Processes still running the rank program or the launcher started by
// this test process: none may outlive a run.
int leftover_processes() {
  int found = 0;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return -1;
  char rank_program[PATH_MAX];
  if (::realpath(OSTREL_RANK_PROGRAM, rank_program) == nullptr) return -1;
  const std::string me = std::to_string(::getpid());
  while (dirent* e = ::readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    const std::string dir = std::string("/proc/") + e->d_name;
    char exe[PATH_MAX] = {0};
    const ssize_t n = ::readlink((dir + "/exe").c_str(), exe, sizeof exe - 1);
    if (n > 0 && std::string(exe, static_cast<std::size_t>(n)) == rank_program) ++found;
    std::ifstream stat(dir + "/stat");
    std::string pid, name, state, parent;
    stat >> pid >> name >> state >> parent;
    if (parent == me) ++found;
  }
  ::closedir(proc);
  return found;
}

struct fixture_case {
  std::string name;
  surface shape;
  int subdomains;
  double max_size;
  double volume = 0;  // when the divergence volume of the triangles is not it
};

// A sphere whose triangles face its centre: seen from outside it, the
// inside of a cavity.
surface inward_sphere(double radius, int levels, const double centre[3]) {
  surface s = ostrel_test::sphere_surface(radius, levels, 2);
  for (std::size_t v = 0; v < s.xyz.size(); ++v) s.xyz[v] += centre[v % 3];
  for (std::size_t t = 0; t < s.triangles.size(); t += 3)
    std::swap(s.triangles[t + 1], s.triangles[t + 2]);
  return s;
}

std::vector<fixture_case> cases() {
  surface two = ostrel_test::sphere_surface(1.0, 3, 1);
  surface other = ostrel_test::sphere_surface(0.7, 3, 2);
  for (std::size_t v = 0; v < other.xyz.size(); v += 3) other.xyz[v] += 2.5;
  ostrel_test::append_surface(two, other);
  const double lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1}, centre[3] = {0.1, 0, 0};
  surface box = ostrel_test::box_surface(lo, hi, 10, 1);
  ostrel_test::append_surface(box, inward_sphere(0.5, 3, centre));
  return {
      {"sphere", ostrel_test::sphere_surface(1.0, 4, 1), 1, 0.0},
      {"torus", ostrel_test::torus_surface(1.0, 0.35, 96, 32, 1), 1, 0.0},
      {"two_shells", two, 2, 0.0},
      // The cavity is meshed too: the volume is the box's.
      {"box_with_cavity", box, 2, 0.0, 8.0},
  };
}

class tetra_hpc_ranks : public ::testing::Test {
 protected:
  void TearDown() override { (void)ostrel_engine_worker_fault("ostrel-tetra-hpc-rank", 0); }
};

TEST_F(tetra_hpc_ranks, every_fixture_on_two_and_four_ranks_is_sound_and_near_one_rank) {
  for (const fixture_case& f : cases()) {
    const std::map<std::string, std::string> sizes =
        f.max_size > 0
            ? std::map<std::string, std::string>{{"max_size", std::to_string(f.max_size)}}
            : std::map<std::string, std::string>{};
    for (const int ranks : {2, 4}) {
      SCOPED_TRACE(f.name + " on " + std::to_string(ranks) + " ranks");
      run_context c;
      const meshed m = run(f.shape, ranks, c, sizes, f.volume);
      ASSERT_EQ(m.status, 0) << m.errors;
      EXPECT_EQ(m.faults, "");
      EXPECT_EQ(static_cast<int>(m.volume_of_tag.size()), f.subdomains);
      EXPECT_EQ(static_cast<int>(m.first_side.size()), f.subdomains);
      const int single = single_rank_count(f.shape, m.first_side, f.max_size);
      ASSERT_GT(single, 0);
      EXPECT_NEAR(m.tetrahedra, single, 0.06 * single) << "one rank: " << single;
      std::printf("%s, %d ranks: %d tetrahedra, one rank %d\n", f.name.c_str(), ranks, m.tetrahedra,
                  single);
    }
  }
  EXPECT_EQ(leftover_processes(), 0);
}

TEST_F(tetra_hpc_ranks, the_same_seed_cuts_the_same_mesh) {
  const surface s = ostrel_test::sphere_surface(1.0, 3, 1);
  run_context a, b;
  const meshed first = run(s, 3, a, {{"partition_seed", "7"}});
  const meshed again = run(s, 3, b, {{"partition_seed", "7"}});
  ASSERT_EQ(first.status, 0) << first.errors;
  ASSERT_EQ(again.status, 0) << again.errors;
  EXPECT_EQ(first.tetrahedra, again.tetrahedra);
}

TEST_F(tetra_hpc_ranks, a_stop_while_the_ranks_mesh_ends_every_rank) {
  // About 300,000 tetrahedra: the ranks mesh for a second or more, long
  // after the progress passes the point where every rank has its part.
  const surface s = ostrel_test::sphere_surface(1.0, 4, 1);
  run_context c;
  c.stop_at = 32;
  const meshed m = run(s, 2, c, {{"max_size", "0.03"}});
  EXPECT_LT(m.status, 0);
  EXPECT_TRUE(c.stop);
  EXPECT_NE(m.errors.find("interrupted"), std::string::npos) << m.errors;
  EXPECT_EQ(leftover_processes(), 0);
}

TEST_F(tetra_hpc_ranks, a_rank_that_dies_fails_the_run_naming_it) {
  const surface s = ostrel_test::sphere_surface(1.0, 3, 1);
  ASSERT_EQ(ostrel_engine_worker_fault("ostrel-tetra-hpc-rank", 9), 0);
  run_context c;
  const meshed m = run(s, 3, c);
  EXPECT_LT(m.status, 0);
  EXPECT_NE(m.errors.find("rank 2 of 3 ranks died"), std::string::npos) << m.errors;
  EXPECT_EQ(leftover_processes(), 0);
}

TEST_F(tetra_hpc_ranks, a_launcher_host_file_or_output_that_cannot_be_used_says_so) {
  const surface s = ostrel_test::sphere_surface(1.0, 2, 1);
  const struct {
    const char* name;
    const char* value;
    const char* said;
  } cases[] = {
      {"ranks_launcher", "/nonexistent/mpirun",
       "cannot start the MPI launcher \"/nonexistent/mpirun\""},
      {"hosts", "/nonexistent/hosts", "cannot read the host file \"/nonexistent/hosts\""},
      {"ranks_output", "out.meshb", "must hold %r (the rank number) exactly once"},
      {"ranks_output", "out_%r.vtk", "must end in .mesh or .meshb"},
      {"ranks_output", "run_%r/out.meshb", "must hold %r in its file name"},
  };
  for (const auto& c : cases) {
    run_context context;
    const meshed m = run(s, 2, context, {{c.name, c.value}});
    EXPECT_LT(m.status, 0);
    EXPECT_NE(m.errors.find(c.said), std::string::npos) << m.errors;
  }
  EXPECT_EQ(leftover_processes(), 0);
}

// A folder of its own for a command-line run, removed with what is in it.
struct cli_folder {
  std::string dir;
  cli_folder() {
    char folder[] = "/tmp/ostrel-rank-cli-XXXXXX";
    if (::mkdtemp(folder) != nullptr) dir = folder;
  }
  ~cli_folder() {
    if (DIR* d = ::opendir(dir.c_str())) {
      while (const dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') (void)::unlink((dir + "/" + e->d_name).c_str());
      (void)::closedir(d);
    }
    (void)::rmdir(dir.c_str());
  }
  cli_folder(const cli_folder&) = delete;
  cli_folder& operator=(const cli_folder&) = delete;

  // The surface as ASCII STL in in.stl.
  void write_stl(const surface& s) const {
    std::ofstream stl(dir + "/in.stl");
    stl << "solid s\n";
    for (int t = 0; t < s.triangle_count(); ++t) {
      stl << "facet normal 0 0 0\nouter loop\n";
      for (int k = 0; k < 3; ++k) {
        const double* p = &s.xyz[3 * (s.triangles[3 * t + k] - 1)];
        stl << "vertex " << p[0] << " " << p[1] << " " << p[2] << "\n";
      }
      stl << "endloop\nendfacet\n";
    }
    stl << "endsolid s\n";
  }

  // Runs the words (the program first, found on PATH) with `extra`
  // variables added to this process's environment; answers the wait
  // status and fills `said` with what it printed on either stream.
  int run(std::vector<std::string> words, std::string& said,
          const std::vector<std::string>& extra = {}) const {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    std::vector<std::string> variables(extra);
    for (char** e = environ; *e != nullptr; ++e) variables.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(&v[0]);
    envp.push_back(nullptr);
    const std::string log = dir + "/log";
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    (void)posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                           0644);
    (void)posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    int status = -1;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    (void)posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    std::ifstream in(log);
    said.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return status;
  }
};

std::size_t occurrences(const std::string& text, const std::string& word) {
  std::size_t count = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
    ++count;
  return count;
}

// The command line: a surface written as ASCII STL, meshed on two ranks of
// a host file naming this machine; the engine's summary names the ranks.
TEST_F(tetra_hpc_ranks, the_command_line_meshes_on_ranks_of_a_host_file) {
  const cli_folder f;
  ASSERT_FALSE(f.dir.empty());
  f.write_stl(ostrel_test::sphere_surface(1.0, 3, 1));
  std::ofstream(f.dir + "/hosts") << "localhost slots=2\n";
  std::string said;
  const int status = f.run({OSTREL_MESH_PROGRAM, "tetra-hpc", f.dir + "/in.stl", "-o",
                            f.dir + "/out.mesh", "-p", "ranks=2", "--hosts", f.dir + "/hosts"},
                           said);
  EXPECT_EQ(status, 0) << said;
  EXPECT_NE(said.find("1 subdomains, 2 ranks"), std::string::npos) << said;
  std::ifstream mesh(f.dir + "/out.mesh");
  const std::string text((std::istreambuf_iterator<char>(mesh)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Tetrahedra"), std::string::npos);
}

// Started as several MPI processes, the command refuses (each process would
// mesh the whole input into the same file) and says once how to run it;
// under a real launcher and under the variables other process managers set.
TEST_F(tetra_hpc_ranks, the_command_line_started_under_mpirun_refuses_and_says_how) {
  const cli_folder f;
  ASSERT_FALSE(f.dir.empty());
  f.write_stl(ostrel_test::sphere_surface(1.0, 2, 1));
  const std::vector<std::string> command = {OSTREL_MESH_PROGRAM, "tetra-hpc", f.dir + "/in.stl",
                                            "-o", f.dir + "/out.mesh"};
  struct launch_case {
    std::vector<std::string> launcher;
    std::vector<std::string> variables;
    const char* ranks;
  };
  const launch_case cases[] = {
      {{"mpirun", "-np", "3", "--oversubscribe"}, {}, "ranks=3"},
      {{}, {"PMI_SIZE=4", "PMI_RANK=0"}, "ranks=4"},
  };
  for (const launch_case& c : cases) {
    std::vector<std::string> words = c.launcher;
    words.insert(words.end(), command.begin(), command.end());
    std::string said;
    const int status = f.run(words, said, c.variables);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << said;
    EXPECT_EQ(occurrences(said, "MPI processes, each of which would mesh the whole input"), 1u)
        << said;
    EXPECT_NE(said.find(c.ranks), std::string::npos) << said;
    EXPECT_NE(::access((f.dir + "/out.mesh").c_str(), F_OK), 0) << "a mesh was written";
  }
  // A rank other than 0 fails without a word, so the message is said once.
  std::string said;
  const int status = f.run(command, said, {"OMPI_COMM_WORLD_SIZE=2", "OMPI_COMM_WORLD_RANK=1"});
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
  EXPECT_EQ(said, "");
  // One process under a launcher is a plain run.
  EXPECT_EQ(f.run(command, said, {"OMPI_COMM_WORLD_SIZE=1", "OMPI_COMM_WORLD_RANK=0"}), 0) << said;
  EXPECT_EQ(leftover_processes(), 0);
}

// Written per rank and read back by the command line as one mesh, a run
// is the gathered run of the same seed: same counts, same volume, sound and
// conforming across the parts. A set missing a part is refused by name.
TEST_F(tetra_hpc_ranks, a_mesh_written_per_rank_reads_back_as_the_gathered_one) {
  const surface s = ostrel_test::sphere_surface(1.0, 3, 1);
  const cli_folder f;
  ASSERT_FALSE(f.dir.empty());
  run_context a, b;
  const meshed gathered = run(s, 2, a, {{"partition_seed", "5"}});
  ASSERT_EQ(gathered.status, 0) << gathered.errors;
  const meshed written =
      run(s, 2, b, {{"partition_seed", "5"}, {"ranks_output", f.dir + "/out_%r.meshb"}});
  ASSERT_EQ(written.status, 0) << written.errors;
  EXPECT_EQ(written.tetrahedra, 0) << "the engine gathered the parts";

  std::string said;
  ASSERT_EQ(
      f.run({OSTREL_MESH_PROGRAM, "convert", f.dir + "/out.partition", f.dir + "/joined.mesh"},
            said),
      0)
      << said;
  run_context c;
  meshgems_mesh_t* joined =
      meshgems_mesh_new_read_mesh(c.context, (f.dir + "/joined.mesh").c_str());
  ASSERT_NE(joined, nullptr) << c.errors;
  meshed back;
  inspect(joined, s, enclosed_volume(s), back);
  int vertices = 0;
  (void)meshgems_mesh_get_vertex_count(joined, &vertices);
  meshgems_mesh_delete(joined);
  EXPECT_EQ(back.faults, "");
  EXPECT_EQ(back.tetrahedra, gathered.tetrahedra);
  EXPECT_EQ(back.volume_of_tag, gathered.volume_of_tag);

  // info takes the pattern as well; a lost part is named.
  ASSERT_EQ(f.run({OSTREL_MESH_PROGRAM, "info", f.dir + "/out_%r.meshb"}, said), 0) << said;
  EXPECT_NE(said.find(" " + std::to_string(vertices) + "\n"), std::string::npos) << said;
  EXPECT_NE(said.find(" " + std::to_string(gathered.tetrahedra) + "\n"), std::string::npos) << said;
  ASSERT_EQ(::unlink((f.dir + "/out_1.meshb").c_str()), 0);
  const int status = f.run({OSTREL_MESH_PROGRAM, "info", f.dir + "/out.partition"}, said);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << said;
  EXPECT_NE(said.find("out_1.meshb"), std::string::npos) << said;
  EXPECT_EQ(leftover_processes(), 0);
}

}  // namespace
