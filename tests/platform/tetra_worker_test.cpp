// The tetrahedral mesher runs TetGen in a worker process: a worker that
// dies is a failed run of a living host, a stop answer ends the worker at
// once, progress follows TetGen's stages, and runs on several threads leave
// the host's standard output where it was, with tetra_hpc's Gmsh worker beside.
#include <meshgems/engine_control.h>
#include <meshgems/meshgems.h>
#include <meshgems/tetra.h>
#include <meshgems/tetra_hpc.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/core_engine_fixture.h"
#include "support/mesher_test_fixture.h"
#include "support/tetra_shapes.h"

namespace {

constexpr int interrupted = -1008;
constexpr int meshing_failed = -1014;
constexpr const char* worker = "tetgen-worker";

ostrel_test::surface unit_box(int n) {
  const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
  return ostrel_test::box_surface(lo, hi, n, 1);
}

// True when this process has no child left, running or unreaped.
bool no_child_left() {
  errno = 0;
  return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// A tetra session on a context of its own with a surface given; live
// counts are checked when the test ends, and worker faults disarmed.
class tetra_worker : public ostrel_test::mesher_session_test<meshgems_tetra_session_t,
                                                             &meshgems_tetra_session_new> {
 protected:
  void TearDown() override {
    (void)ostrel_engine_worker_fault(worker, 0);
    mesher_session_test::TearDown();
    EXPECT_TRUE(no_child_left());
  }
  void give_surface(const ostrel_test::surface& s) {
    ostrel_test::give_surface(context(), session_, &meshgems_tetra_set_surface_mesh, s);
  }
  std::vector<double> progress() const {
    std::vector<double> reports;
    for (const auto& m : context_->messages())
      if (m.code == 9001 && !m.reals.empty()) reports.push_back(m.reals[0]);
    return reports;
  }
};

TEST_F(tetra_worker, a_worker_that_dies_is_a_failed_run_and_the_next_run_works) {
  give_surface(unit_box(3));
  for (const int signal : {SIGABRT, SIGSEGV, SIGKILL}) {
    SCOPED_TRACE(signal);
    context_->clear();
    ASSERT_EQ(ostrel_engine_worker_fault(worker, signal), 0);
    EXPECT_EQ(meshgems_tetra_compute_mesh(session_), meshing_failed);
    const std::string expected =
        "the tetrahedral mesher stopped unexpectedly (signal " + std::to_string(signal);
    EXPECT_NE(errors().find(expected), std::string::npos) << errors();
    meshgems_mesh_t* m = nullptr;
    EXPECT_LT(meshgems_tetra_get_mesh(session_, &m), 0);
  }
  context_->clear();
  EXPECT_EQ(meshgems_tetra_compute_mesh(session_), 0) << errors();
}

TEST(tetra_worker_fault, refuses_what_it_cannot_arm) {
  EXPECT_LT(ostrel_engine_worker_fault(nullptr, SIGABRT), 0);
  EXPECT_LT(ostrel_engine_worker_fault("", SIGABRT), 0);
  EXPECT_LT(ostrel_engine_worker_fault(worker, -1), 0);
  EXPECT_EQ(ostrel_engine_worker_fault(worker, SIGABRT), 0);
  EXPECT_EQ(ostrel_engine_worker_fault(worker, 0), 0);
}

TEST_F(tetra_worker, progress_follows_the_stages_of_tetgen) {
  give_surface(unit_box(6));
  ASSERT_EQ(meshgems_tetra_set_param(session_, "max_size", "0.05"), 0);
  ASSERT_EQ(meshgems_tetra_compute_mesh(session_), 0) << errors();
  const std::vector<double> reports = progress();
  int inside = 0;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    if (i > 0) {
      EXPECT_GE(reports[i], reports[i - 1]) << "report " << i;
    }
    if (reports[i] > 10 && reports[i] < 90) ++inside;
  }
  // Delaunay, boundary recovery, exterior removal, refinement, optimisation...
  EXPECT_GE(inside, 5);
  EXPECT_EQ(reports.back(), 100);
}

// Answers stop at the first poll after the first progress report that
// comes from inside TetGen's run.
struct stop_in_tetgen {
  ostrel_test::capturing_context* context;
  int polls_after = -1;
  static int answer(int* status, void* user) {
    auto* self = static_cast<stop_in_tetgen*>(user);
    *status = 0;
    if (self->polls_after >= 0) {
      *status = ++self->polls_after >= 1 ? 1 : 0;
      return 0;
    }
    for (const auto& m : self->context->messages())
      if (m.code == 9001 && !m.reals.empty() && m.reals[0] > 10) self->polls_after = 0;
    return 0;
  }
};

TEST_F(tetra_worker, a_stop_answer_ends_the_worker_and_leaves_no_result) {
  give_surface(unit_box(10));
  ASSERT_EQ(meshgems_tetra_set_param(session_, "max_size", "0.02"), 0);  // minutes without a stop
  stop_in_tetgen stopper{context_.get()};
  ASSERT_EQ(
      meshgems_context_set_interrupt_callback(context_->get(), &stop_in_tetgen::answer, &stopper),
      0);
  EXPECT_EQ(meshgems_tetra_compute_mesh(session_), interrupted);
  EXPECT_EQ(stopper.polls_after, 1);
  EXPECT_NE(errors().find("interrupted"), std::string::npos) << errors();
  EXPECT_TRUE(no_child_left());
  meshgems_mesh_t* m = nullptr;
  EXPECT_LT(meshgems_tetra_get_mesh(session_, &m), 0);
}

// Points the process's descriptor 1 at a fresh file while it lives, and
// back where it was at the end.
class stdout_to_file {
 public:
  stdout_to_file()
      : path_(::testing::TempDir() + "tetra_worker_stdout_" + std::to_string(::getpid()) + ".txt") {
    std::fflush(stdout);
    saved_ = ::dup(1);
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 1);
    ::close(fd);
    ::fstat(1, &redirected_);
  }
  ~stdout_to_file() {
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
    std::remove(path_.c_str());
  }
  stdout_to_file(const stdout_to_file&) = delete;
  stdout_to_file& operator=(const stdout_to_file&) = delete;
  // True when descriptor 1 is still the file this object opened.
  bool still_there() const {
    struct stat now {};
    return ::fstat(1, &now) == 0 && now.st_dev == redirected_.st_dev &&
           now.st_ino == redirected_.st_ino;
  }
  std::string contents() const {
    std::fflush(stdout);
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::string path_;
  int saved_ = -1;
  struct stat redirected_ {};
};

TEST(tetra_worker_threads, concurrent_runs_leave_the_hosts_stdout_alone) {
  const ostrel_test::surface s = unit_box(4);
  constexpr int threads = 4;
  constexpr int rounds = 8;
  std::vector<int> failures(threads, 0);
  std::atomic<int> running{threads};
  std::size_t printed = 0;
  bool stayed = true;
  std::string written;
  {
    stdout_to_file redirect;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        for (int r = 0; r < rounds; ++r) {
          meshgems_context_t* context = meshgems_context_new();
          meshgems_mesh_t* m = ostrel_test::make_engine_mesh(context, s);
          // Even threads run TetGen, odd ones Gmsh: both print a lot at
          // these verbosities, and neither may reach the host's output.
          if (t % 2 == 0) {
            meshgems_tetra_session_t* session = meshgems_tetra_session_new(context);
            (void)meshgems_tetra_set_param(session, "verbosity", "3");
            if (meshgems_tetra_set_surface_mesh(session, m) != 0 ||
                meshgems_tetra_compute_mesh(session) != 0)
              ++failures[t];
            meshgems_tetra_session_delete(session);
          } else {
            meshgems_tetra_hpc_session_t* session = meshgems_tetra_hpc_session_new(context);
            (void)meshgems_tetra_hpc_set_param(session, "verbosity", "3");
            if (meshgems_tetra_hpc_set_input_mesh(session, m) != 0 ||
                meshgems_tetra_hpc_mesh(session) != 0)
              ++failures[t];
            meshgems_tetra_hpc_session_delete(session);
          }
          meshgems_mesh_delete(m);
          meshgems_context_delete(context);
        }
        --running;
      });
    }
    // The host prints all along, through stdio and straight to descriptor 1.
    while (running > 0 || printed < 200) {
      if (printed % 2 == 0) {
        std::printf("host line %zu\n", printed);
        std::fflush(stdout);
      } else {
        const std::string line = "host line " + std::to_string(printed) + "\n";
        if (::write(1, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
      }
      ++printed;
      stayed = stayed && redirect.still_there();
    }
    for (std::thread& w : workers) w.join();
    stayed = stayed && redirect.still_there();
    written = redirect.contents();
  }
  EXPECT_TRUE(stayed);
  for (int t = 0; t < threads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
  std::string expected;
  for (std::size_t i = 0; i < printed; ++i) expected += "host line " + std::to_string(i) + "\n";
  EXPECT_EQ(written, expected);
}

}  // namespace
