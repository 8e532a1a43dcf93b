// The distributed tetrahedral mesher: one MPI process per rank, started by
// the engine under an MPI launcher as
//   ostrel-tetra-hpc-rank --job FILE --result FILE [--engine PID@HOST]
// Rank 0 reads the job, cuts the volume into one part per rank and sends
// each rank its part's boundary; every rank meshes its part with TetGen,
// keeping every boundary triangle; rank 0 gathers the parts with global
// vertex numbers and writes the answer (an hxt_output). Every rank prints
// its progress as lines, which the launcher forwards to the engine.
#include <mpi.h>

#include "part_file.h"
#include "part_plan.h"
#include "tetgen_call.h"
#include "tetra_hpc/rank_job.h"
#include "worker_io.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using mgs::tetra_hpc::hxt_output;
using mgs::tetra_hpc::rank_job;
using ostrel_rank::part_boundary;
using ostrel_rank::part_plan;

int my_rank = 0;

double seconds_since(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void report(double percent) {
  std::printf("%s %d %.0f\n", mgs::tetra_hpc::rank_progress_line, my_rank, percent);
  std::fflush(stdout);
}

// Byte strings between ranks, in pieces MPI's int counts can hold.
constexpr int piece = 1 << 30;

void send_bytes(const std::string& bytes, int to) {
  const long long size = static_cast<long long>(bytes.size());
  MPI_Send(&size, 1, MPI_LONG_LONG, to, 0, MPI_COMM_WORLD);
  for (long long at = 0; at < size; at += piece) {
    const int n = static_cast<int>(std::min<long long>(piece, size - at));
    MPI_Send(bytes.data() + at, n, MPI_BYTE, to, 1, MPI_COMM_WORLD);
  }
}

// A receive that sleeps between checks: MPI's own spins on a core, which
// a rank waiting for rank 0 (or rank 0 waiting for the slowest part)
// would take from the ranks still meshing when there are more ranks than
// cores.
void receive_politely(void* into, int count, MPI_Datatype type, int from, int tag) {
  MPI_Request request;
  MPI_Irecv(into, count, type, from, tag, MPI_COMM_WORLD, &request);
  for (int done = 0;;) {
    MPI_Test(&request, &done, MPI_STATUS_IGNORE);
    if (done != 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::string receive_bytes(int from) {
  long long size = 0;
  receive_politely(&size, 1, MPI_LONG_LONG, from, 0);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  for (long long at = 0; at < size; at += piece) {
    const int n = static_cast<int>(std::min<long long>(piece, size - at));
    MPI_Recv(&bytes[static_cast<std::size_t>(at)], n, MPI_BYTE, from, 1, MPI_COMM_WORLD,
             MPI_STATUS_IGNORE);
  }
  return bytes;
}

// What a rank made of its part, in the part's local numbering.
struct part_mesh {
  std::string failure;        // empty on success
  std::vector<double> added;  // 3 per vertex the rank added inside its part
  std::vector<int> tetrahedra;
  std::vector<int> region;  // 0-based, per tetrahedron
};

std::string write_part_mesh(const part_mesh& m) {
  mgs::wire::writer w;
  w.put_text(m.failure);
  w.put_array(m.added);
  w.put_array(m.tetrahedra);
  w.put_array(m.region);
  return w.take();
}

part_mesh read_part_mesh(const std::string& bytes) {
  mgs::wire::reader r(bytes);
  part_mesh m;
  m.failure = r.get_text();
  m.added = r.get_array<double>();
  m.tetrahedra = r.get_array<int>();
  m.region = r.get_array<int>();
  return m;
}

part_mesh mesh_part(const part_boundary& part, const rank_job& job) {
  part_mesh m;
  if (part.triangles.empty()) return m;  // a rank without a part (tiny volume, many ranks)
  ostrel_rank::tetgen_mesh_input in;
  in.xyz = part.xyz;
  in.size = part.size;
  in.triangles = part.triangles;
  in.regions = part.regions;
  in.holes = part.holes;
  ostrel_rank::tetgen_mesh_output out;
  std::string switches = "pq1.414YQ";
  if (!job.sizes.optimise) switches += "O0";
  // TetGen checks a few times as many tetrahedra as it keeps.
  const double foreseen = std::max(1000.0, 3.0 * part.foreseen_tetrahedra);
  double reported = 30;
  const auto progress = [&](long checked) {
    const double percent = 30 + 60 * std::min(1.0, checked / foreseen);
    if (percent >= reported + 5) report(reported = percent);
  };
  m.failure = ostrel_rank::run_tetgen(switches, in, out, progress);
  if (!m.failure.empty()) return m;
  const std::size_t boundary = part.xyz.size();
  m.added.assign(out.xyz.begin() + static_cast<std::ptrdiff_t>(boundary), out.xyz.end());
  m.tetrahedra = std::move(out.tetrahedra);
  m.region.assign(m.tetrahedra.size() / 4, 0);
  if (!part.regions.empty()) {
    for (std::size_t t = 0; t < m.region.size(); ++t) {
      if (out.attribute.size() != m.region.size() || out.attribute[t] < 1) {
        m.failure = "TetGen left tetrahedra outside every region";
        return m;
      }
      m.region[t] = out.attribute[t] - 1;
    }
  }
  return m;
}

// Rank 0's answer: the parts in global numbering, interface vertices after
// the input's, then each rank's own vertices in rank order.
hxt_output gather(const rank_job& job, const part_plan& plan, std::vector<part_mesh>& meshes) {
  hxt_output out;
  for (std::size_t r = 0; r < meshes.size(); ++r)
    if (!meshes[r].failure.empty()) {
      out.failed = true;
      out.reason = "rank " + std::to_string(r) + ": " + meshes[r].failure;
      return out;
    }
  const int input_vertices = static_cast<int>(job.input.xyz.size() / 3);
  out.added_xyz = plan.interface_xyz;
  for (std::size_t r = 0; r < meshes.size(); ++r) {
    const part_boundary& part = plan.parts[r];
    const int boundary = static_cast<int>(part.global.size());
    const int offset = input_vertices + static_cast<int>(out.added_xyz.size() / 3);
    for (const int v : meshes[r].tetrahedra)
      out.tetrahedra.push_back(v <= boundary ? part.global[v - 1] : offset + (v - boundary));
    out.added_xyz.insert(out.added_xyz.end(), meshes[r].added.begin(), meshes[r].added.end());
    out.tetrahedron_region.insert(out.tetrahedron_region.end(), meshes[r].region.begin(),
                                  meshes[r].region.end());
    part_mesh().added.swap(meshes[r].added);
  }
  return out;
}

// Per-rank output: the rank's part in global numbering, proved and written
// by the rank itself. Global numbers of a rank's own vertices start after
// those of the input, the interfaces (`base` of them together) and the
// lower ranks' own vertices. Answers what rank 0 is told: the failure or
// the part's counts.
std::string write_own_part(const std::string& pattern, long long base, const part_boundary& part,
                           part_mesh& meshed) {
  long long own = meshed.failure.empty() ? static_cast<long long>(meshed.added.size() / 3) : 0;
  // Rank 0 hands out the first numbers once it knows every rank's count;
  // the others wait without spinning on a core (receive_politely).
  long long before = 0;
  if (my_rank == 0) {
    int ranks = 1;
    MPI_Comm_size(MPI_COMM_WORLD, &ranks);
    long long next = own;
    for (int r = 1; r < ranks; ++r) {
      long long theirs = 0;
      receive_politely(&theirs, 1, MPI_LONG_LONG, r, 4);
      MPI_Send(&next, 1, MPI_LONG_LONG, r, 5, MPI_COMM_WORLD);
      next += theirs;
    }
  } else {
    MPI_Send(&own, 1, MPI_LONG_LONG, 0, 4, MPI_COMM_WORLD);
    receive_politely(&before, 1, MPI_LONG_LONG, 0, 5);
  }
  ostrel_rank::part_file file;
  std::string failure = meshed.failure;
  if (failure.empty()) {
    file.xyz = part.xyz;
    file.xyz.insert(file.xyz.end(), meshed.added.begin(), meshed.added.end());
    file.global.assign(part.global.begin(), part.global.end());
    for (long long v = 0; v < own; ++v) file.global.push_back(base + before + v + 1);
    if (base + before + own > INT_MAX)
      failure = "the mesh has more vertices than medit files number";
    file.tetrahedra = std::move(meshed.tetrahedra);
    file.subdomain.reserve(meshed.region.size());
    for (const int r : meshed.region) file.subdomain.push_back(r + 1);
  }
  if (failure.empty() && !part.triangles.empty())
    failure = ostrel_rank::prove_part(file, part.triangles);
  if (failure.empty())
    failure = ostrel_rank::write_part_file(
        mgs::tetra_hpc::part_file_name(pattern, std::to_string(my_rank)), file);
  mgs::wire::writer w;
  w.put_text(failure);
  w.put(static_cast<std::int64_t>(file.global.size()));
  w.put(static_cast<std::int64_t>(file.subdomain.size()));
  w.put(static_cast<std::int64_t>(own));
  return w.take();
}

// Rank 0, once every rank told how its part went: the partition file, or on
// any failure the removal of the parts that were written.
hxt_output finish_parts(const std::string& pattern, long long base, const rank_job& job,
                        const std::vector<std::string>& records) {
  using mgs::tetra_hpc::part_file_name;
  const auto name_of = [](const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
  };
  hxt_output out;
  std::ostringstream parts;
  long long vertices = base, tetrahedra = 0;
  for (std::size_t r = 0; r < records.size(); ++r) {
    mgs::wire::reader in(records[r]);
    const std::string failure = in.get_text();
    const long long nv = in.get<std::int64_t>();
    const long long nt = in.get<std::int64_t>();
    const long long own = in.get<std::int64_t>();
    if (!failure.empty() && !out.failed) {
      out.failed = true;
      out.reason = "rank " + std::to_string(r) + ": " + failure;
    }
    parts << "part " << r << ' ' << name_of(part_file_name(pattern, std::to_string(r))) << ' ' << nv
          << ' ' << nt << '\n';
    vertices += own;
    tetrahedra += nt;
  }
  const std::string partition = mgs::tetra_hpc::partition_file_name(pattern);
  const std::string surface = part_file_name(pattern, "surface");
  if (!out.failed) {
    ostrel_rank::part_file file;
    file.xyz = job.input.xyz;
    for (std::size_t v = 0; v < file.xyz.size() / 3; ++v)
      file.global.push_back(static_cast<long long>(v) + 1);
    file.triangles = job.input.triangles;
    file.triangle_tag = job.triangle_tag;
    if (file.triangle_tag.size() != file.triangles.size() / 3)
      file.triangle_tag.assign(file.triangles.size() / 3, 0);
    if (const std::string why = ostrel_rank::write_part_file(surface, file); !why.empty()) {
      out.failed = true;
      out.reason = why;
    }
  }
  if (!out.failed) {
    std::ofstream file(partition, std::ios::trunc);
    file << mgs::tetra_hpc::partition_header << '\n'
         << "vertices " << vertices << '\n'
         << "tetrahedra " << tetrahedra << '\n'
         << "surface " << name_of(surface) << '\n'
         << "parts " << records.size() << '\n'
         << parts.str();
    file.close();
    if (!file) {
      out.failed = true;
      out.reason = "cannot write the partition file " + partition;
    }
  }
  // A set that is not whole is not left behind to be read as a mesh.
  if (out.failed) {
    for (std::size_t r = 0; r < records.size(); ++r)
      (void)::unlink(part_file_name(pattern, std::to_string(r)).c_str());
    (void)::unlink(surface.c_str());
    (void)::unlink(partition.c_str());
  }
  return out;
}

bool read_file(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The fault a test asked for: the last rank dies of that signal once it
// has its part, while the others mesh or wait.
int asked_fault(int argc, char** argv) {
  const std::size_t prefix = std::strlen(mgs::wire::fault_argument);
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], mgs::wire::fault_argument, prefix) == 0)
      return std::atoi(argv[i] + prefix);
  return 0;
}

std::string argument(int argc, char** argv, const char* name) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
  return std::string();
}

// The launcher is not the engine's child in the way a worker is: if the
// engine dies (even by SIGKILL) the launcher may run on. A rank on the
// engine's machine ("--engine PID@HOST") watches the engine and ends itself
// when it is gone; the launcher then ends the other ranks.
void watch_engine(const std::string& engine, const std::string& job, const std::string& result) {
  const std::size_t at = engine.find('@');
  if (at == std::string::npos) return;
  char host[256] = {0};
  if (::gethostname(host, sizeof host - 1) != 0 || engine.substr(at + 1) != host) return;
  const pid_t pid = static_cast<pid_t>(std::atol(engine.substr(0, at).c_str()));
  if (pid <= 1) return;
  std::thread([pid, job, result] {
    for (;;) {
      if (::kill(pid, 0) != 0 && errno == ESRCH) {
        // Rank 0 also removes the engine's job folder, which no one else will.
        if (my_rank == 0 && !job.empty()) {
          (void)::unlink(job.c_str());
          if (!result.empty()) (void)::unlink(result.c_str());
          const std::size_t slash = job.rfind('/');
          if (slash != std::string::npos && slash > 0) (void)::rmdir(job.substr(0, slash).c_str());
        }
        ::_exit(114);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  // A rank whose launcher has died (an interrupted run, a killed engine)
  // is killed too, never left meshing on its own.
  mgs::worker::start();
  MPI_Init(&argc, &argv);
  int ranks = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &my_rank);
  MPI_Comm_size(MPI_COMM_WORLD, &ranks);
  const std::string job_path = argument(argc, argv, "--job");
  const std::string result_path = argument(argc, argv, "--result");
  const std::string parts_pattern = argument(argc, argv, "--parts");
  watch_engine(argument(argc, argv, "--engine"), job_path, result_path);
  const auto started = std::chrono::steady_clock::now();
  report(0);

  rank_job job;
  part_plan plan;
  std::string failure;
  if (my_rank == 0) {
    std::string bytes;
    if (job_path.empty() || result_path.empty()) {
      failure = "usage: ostrel-tetra-hpc-rank --job FILE --result FILE";
    } else if (!read_file(job_path, bytes)) {
      failure = "cannot read the job file " + job_path;
    } else {
      try {
        job = mgs::tetra_hpc::read_rank_job(bytes);
        report(5);
        failure = ranks == 1 ? ostrel_rank::plan_single(job, plan)
                             : ostrel_rank::plan_parts(job, ranks, plan);
      } catch (const std::exception& e) {
        failure = std::string("cannot read the job: ") + e.what();
      }
    }
    if (failure.empty())
      std::printf(
          "ostrel-tetra-hpc-rank: %d parts, %ld coarse tetrahedra, %ld interface triangles, "
          "cut in %.2f s\n",
          ranks, plan.coarse_tetrahedra, plan.interface_triangles, seconds_since(started));
  }
  // Every rank learns whether there is work before it waits for its part.
  int go = failure.empty() ? 1 : 0;
  if (my_rank == 0) {
    for (int r = 1; r < ranks; ++r) MPI_Send(&go, 1, MPI_INT, r, 2, MPI_COMM_WORLD);
  } else {
    receive_politely(&go, 1, MPI_INT, 0, 2);
  }
  if (go == 0) {
    if (my_rank == 0) {
      hxt_output out;
      out.failed = true;
      out.reason = failure;
      std::printf("%s 0 %s\n", mgs::tetra_hpc::rank_failure_line, failure.c_str());
      std::fflush(stdout);
      if (!result_path.empty()) (void)write_file(result_path, mgs::tetra_hpc::write_output(out));
    }
    MPI_Finalize();
    return 0;
  }
  // The sizes and options every rank needs, for per-rank output the count
  // of global numbers before the ranks' own vertices (the input's and the
  // interfaces'), then each rank's part: sent in the order received, since
  // a large send waits for its receive.
  std::string settings;
  long long base = 0;
  if (my_rank == 0) {
    settings = mgs::tetra_hpc::write_job(job.sizes, {});
    base = static_cast<long long>(job.input.xyz.size() / 3 + plan.interface_xyz.size() / 3);
    for (int r = 1; r < ranks; ++r) {
      send_bytes(settings, r);
      if (!parts_pattern.empty()) MPI_Send(&base, 1, MPI_LONG_LONG, r, 3, MPI_COMM_WORLD);
    }
    for (int r = 1; r < ranks; ++r) send_bytes(ostrel_rank::write_part(plan.parts[r]), r);
  } else {
    mgs::tetra_hpc::hxt_input unused;
    mgs::tetra_hpc::read_job(receive_bytes(0), job.sizes, unused);
    if (!parts_pattern.empty()) receive_politely(&base, 1, MPI_LONG_LONG, 0, 3);
  }
  part_boundary mine = my_rank == 0 ? plan.parts[0] : ostrel_rank::read_part(receive_bytes(0));
  report(30);
  if (const int fault = asked_fault(argc, argv); fault > 0 && my_rank == ranks - 1) {
    (void)std::signal(fault, SIG_DFL);
    (void)std::raise(fault);
  }
  const auto meshing = std::chrono::steady_clock::now();
  part_mesh meshed = mesh_part(mine, job);
  std::printf("ostrel-tetra-hpc-rank: rank %d meshed %zu tetrahedra in %.2f s\n", my_rank,
              meshed.tetrahedra.size() / 4, seconds_since(meshing));
  if (!meshed.failure.empty()) {
    std::printf("%s %d %s\n", mgs::tetra_hpc::rank_failure_line, my_rank, meshed.failure.c_str());
    std::fflush(stdout);
  }
  report(90);
  if (!parts_pattern.empty()) {
    const std::string record = write_own_part(parts_pattern, base, mine, meshed);
    if (my_rank != 0) {
      send_bytes(record, 0);
      report(100);
      MPI_Finalize();
      return 0;
    }
    std::vector<std::string> records(static_cast<std::size_t>(ranks));
    records[0] = record;
    for (int r = 1; r < ranks; ++r) records[r] = receive_bytes(r);
    const hxt_output out = finish_parts(parts_pattern, base, job, records);
    const bool written = write_file(result_path, mgs::tetra_hpc::write_output(out));
    report(100);
    MPI_Finalize();
    return written ? 0 : 3;
  }
  part_boundary().global.swap(mine.global);
  if (my_rank != 0) {
    send_bytes(write_part_mesh(meshed), 0);
    report(100);
    MPI_Finalize();
    return 0;
  }
  std::vector<part_mesh> meshes(static_cast<std::size_t>(ranks));
  meshes[0] = std::move(meshed);
  for (int r = 1; r < ranks; ++r) meshes[r] = read_part_mesh(receive_bytes(r));
  const hxt_output out = gather(job, plan, meshes);
  const bool written = write_file(result_path, mgs::tetra_hpc::write_output(out));
  report(100);
  MPI_Finalize();
  return written ? 0 : 3;
}
