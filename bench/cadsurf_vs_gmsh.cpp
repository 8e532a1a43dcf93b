// CAD surface meshing by ostrel-mesh cadsurf against `gmsh -2` on the same
// STEP files at the same target size: wall time of the whole program run
// (reading the file included, for both), triangle count, smallest angle of
// the result and whether it is closed, as counters.
//
// The STEP files are written here with OpenCASCADE: the shapes of the tool's
// tests (box with a through hole, filleted box, sphere, cylinder, torus)
// and a bracket with fillets, holes, a cylinder boss and a thin wall.
//
// OSTREL_BENCH_CAD_PARTS=<name>[,<name>...] runs only those parts (CI runs
// one); OSTREL_BENCH_CAD_SIZE=<size> sets the target size (default 1).
#include <benchmark/benchmark.h>

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRep_Tool.hxx>
#include <STEPControl_Writer.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Ax2.hxx>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/cad_shapes.h"

namespace {

using ostrel_test::box_with_hole;
using ostrel_test::filleted_box;

// A base plate with four holes, rounded vertical corners, a cylinder boss
// with a bore, and a thin wall standing on the plate.
TopoDS_Shape bracket() {
  TopoDS_Shape plate = BRepPrimAPI_MakeBox(60, 40, 5).Shape();
  {
    // The builder collects edges of the plate as it is now, so the loop only adds edges, and the
    // plate is replaced by the rounded shape once the loop is done.
    BRepFilletAPI_MakeFillet round(plate);
    for (TopExp_Explorer e(plate, TopAbs_EDGE); e.More(); e.Next()) {
      const TopoDS_Edge& edge = TopoDS::Edge(e.Current());
      const gp_Pnt a = BRep_Tool::Pnt(TopExp::FirstVertex(edge));
      const gp_Pnt b = BRep_Tool::Pnt(TopExp::LastVertex(edge));
      // Vertical edges run from z 0 to z 5, a difference of 5, while the edges of the top and
      // bottom faces have both ends at one height and are passed over.
      if (std::fabs(a.Z() - b.Z()) > 1) round.Add(4, edge);  // the four vertical edges
    }
    plate = round.Shape();
  }
  // The first element names its pair type so that the braced list has a type to deduce. Each
  // cutter runs from z -1 to z 6 and so sticks out 1 beyond both faces of the 5 thick plate, which
  // avoids cutting with coplanar end faces.
  for (const auto& [x, y] : {std::pair<double, double>{8, 8}, {52, 8}, {8, 32}, {52, 32}})
    plate = BRepAlgoAPI_Cut(
                plate,
                BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x, y, -1), gp_Dir(0, 0, 1)), 2.5, 7).Shape())
                .Shape();
  // The boss starts at z 5, on top of the plate, and ends at z 20.
  const TopoDS_Shape boss =
      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(30, 20, 5), gp_Dir(0, 0, 1)), 8, 15).Shape();
  const TopoDS_Shape wall = BRepPrimAPI_MakeBox(gp_Pnt(5, 36, 5), 50, 1.5, 12).Shape();
  TopoDS_Shape part = BRepAlgoAPI_Fuse(BRepAlgoAPI_Fuse(plate, boss).Shape(), wall).Shape();
  // Cut last, because it has to pass through both the plate and the boss: it spans z -1 to 29
  // around their joint range of 0 to 20, and its radius of 4 leaves the boss 4 thick.
  const TopoDS_Shape bore =
      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(30, 20, -1), gp_Dir(0, 0, 1)), 4, 30).Shape();
  return BRepAlgoAPI_Cut(part, bore).Shape();
}

// The name serves as benchmark name, file stem and filter word, so it must be unique among the
// parts.
struct part {
  const char* name;
  std::function<TopoDS_Shape()> make;
};

// The list is built on the first call and stays for the whole run. The registered benchmarks keep
// references to its elements, so it must not be changed afterwards.
const std::vector<part>& parts() {
  static const std::vector<part> all = {
      {"box_with_hole", box_with_hole},
      {"filleted_box", filleted_box},
      {"sphere", [] { return BRepPrimAPI_MakeSphere(10).Shape(); }},
      {"cylinder", [] { return BRepPrimAPI_MakeCylinder(5, 20).Shape(); }},
      {"torus", [] { return BRepPrimAPI_MakeTorus(10, 3).Shape(); }},
      {"bracket", bracket},
  };
  return all;
}

// Creates one fresh directory per process on the first call; later calls return the same path.
std::filesystem::path work_dir() {
  static const std::filesystem::path dir = [] {
    // mkdtemp overwrites the trailing X characters in place, so it needs a writable string.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "cadsurf_bench_XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    if (made == nullptr) std::abort();
    return std::filesystem::path(made);
  }();
  return dir;
}

// Writes the part on first use and reuses the file after that, so both meshers read the same
// input. Returns an empty path when the transfer or the write fails.
std::string step_file(const part& p) {
  const std::string path = (work_dir() / (std::string(p.name) + ".step")).string();
  if (std::filesystem::exists(path)) return path;
  STEPControl_Writer writer;
  if (writer.Transfer(p.make(), STEPControl_AsIs) != IFSelect_RetDone ||
      writer.Write(path.c_str()) != IFSelect_RetDone)
    return "";
  return path;
}

// Runs the program with its arguments, output to /dev/null; its exit status.
int run(const std::vector<std::string>& argv) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // Redirected in the child only, so the benchmark's own report still reaches the terminal.
    if (std::freopen("/dev/null", "w", stdout) == nullptr ||
        std::freopen("/dev/null", "w", stderr) == nullptr)
      _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Looks the program up in PATH and returns only if it could not be started.
    execvp(args[0], args.data());
    // _exit leaves without flushing the output buffers copied from the parent, which could
    // otherwise be written twice.
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  // A program ended by a signal has no exit status and is reported as -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct facts {
  double triangles = 0;
  double smallest_angle = 0;  // degrees
  double free_sides = 0;      // triangle sides with no opposite: 0 for a closed surface
};

// The triangles of a Gmsh 2.2 ASCII file.
facts read_msh2(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  // Keyed by the file's node numbers, which need not be consecutive.
  std::map<long, std::array<double, 3>> nodes;
  std::vector<std::array<long, 3>> triangles;
  while (std::getline(in, line)) {
    if (line == "$Nodes") {
      long n = 0;
      in >> n;
      for (long i = 0; i < n; ++i) {
        long id = 0;
        std::array<double, 3> x{};
        in >> id >> x[0] >> x[1] >> x[2];
        nodes[id] = x;
      }
    } else if (line == "$Elements") {
      long n = 0;
      in >> n;
      // Consumes the rest of the count line; without this the first element would be read as an
      // empty line.
      std::getline(in, line);
      for (long i = 0; i < n; ++i) {
        std::getline(in, line);
        std::istringstream fields(line);
        long id = 0, type = 0, tags = 0;
        fields >> id >> type >> tags;
        // Skips the tags, reusing id because the element number is not needed. In "7 2 2 1 5 10 11
        // 12" the tags are 1 and 5, and the corners 10, 11 and 12.
        for (long k = 0; k < tags; ++k) fields >> id;
        // Type 2 is the three-node triangle; points, lines and other kinds are not counted.
        if (type != 2) continue;
        std::array<long, 3> t{};
        fields >> t[0] >> t[1] >> t[2];
        triangles.push_back(t);
      }
    }
  }
  facts f;
  f.triangles = static_cast<double>(triangles.size());
  // Upper bound for the minimum below; it also stays as the result if there are no triangles.
  f.smallest_angle = 180;
  std::map<std::pair<long, long>, int> sides;
  for (const auto& t : triangles) {
    for (int k = 0; k < 3; ++k) {
      const auto& a = nodes[t[k]];
      const auto& b = nodes[t[(k + 1) % 3]];
      const auto& c = nodes[t[(k + 2) % 3]];
      double u[3], v[3];
      for (int i = 0; i < 3; ++i) {
        u[i] = b[i] - a[i];
        v[i] = c[i] - a[i];
      }
      const double nu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
      const double nv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      if (nu > 0 && nv > 0) {
        const double c0 = (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / (nu * nv);
        // Rounding can push the cosine just past 1 or -1, where acos would give NaN, hence the
        // clamp.
        f.smallest_angle =
            std::min(f.smallest_angle, std::acos(std::max(-1.0, std::min(1.0, c0))) * 180 / M_PI);
      } else {
        // A side of zero length has no angle, so the triangle counts as fully degenerate.
        f.smallest_angle = 0;
      }
      // The smaller node number goes first, so that sides 3-5 and 5-3 of two neighbours share one
      // entry.
      ++sides[{std::min(t[k], t[(k + 1) % 3]), std::max(t[k], t[(k + 1) % 3])}];
    }
  }
  for (const auto& entry : sides)
    if (entry.second == 1) ++f.free_sides;
  return f;
}

double target_size() {
  const char* given = std::getenv("OSTREL_BENCH_CAD_SIZE");
  return given != nullptr ? std::atof(given) : 1.0;
}

// Shortest form with up to six significant digits, so 1.0 is passed on as "1".
std::string text(double x) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", x);
  return buffer;
}

// Benchmark body for one part and one mesher. The input is written before the timed loop and the
// result read after it, so neither counts towards the time.
void mesh(benchmark::State& state, const part& p, bool ours) {
  const std::string step = step_file(p);
  if (step.empty()) {
    state.SkipWithError("the STEP file could not be written");
    return;
  }
  const std::string out =
      (work_dir() / (std::string(p.name) + (ours ? ".ostrel.msh" : ".gmsh.msh"))).string();
  const std::string size = text(target_size());
  // For gmsh the lower and upper size limits are both set to the target, which pins the element
  // size.
  const std::vector<std::string> argv =
      ours ? std::vector<std::string>{OSTREL_MESH_PROGRAM,
                                      "cadsurf",
                                      step,
                                      "-o",
                                      out,
                                      "--msh2",
                                      "-q",
                                      "-p",
                                      "size=" + size}
           : std::vector<std::string>{"gmsh",   "-2", step,     "-o", out,  "-format", "msh22",
                                      "-clmin", size, "-clmax", size, "-v", "0"};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int status = run(argv);
    // Covers process start to exit; the registration asks for manual time, so this value is the
    // one reported.
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (status != 0) {
      state.SkipWithError(("the mesher exited with " + std::to_string(status)).c_str());
      return;
    }
  }
  const facts f = read_msh2(out);
  state.counters["triangles"] = f.triangles;
  state.counters["smallest_angle"] = f.smallest_angle;
  state.counters["free_sides"] = f.free_sides;
}

// Names must match exactly: in "sphere, torus" the space belongs to the second name, which then
// matches nothing.
bool wanted(const char* name) {
  const char* only = std::getenv("OSTREL_BENCH_CAD_PARTS");
  if (only == nullptr) return true;
  std::stringstream list(only);
  std::string item;
  while (std::getline(list, item, ','))
    if (item == name) return true;
  return false;
}

// The initializer runs before main, so the benchmarks are registered by the time the library looks
// for them.
const bool registered = [] {
  for (const part& p : parts()) {
    if (!wanted(p.name)) continue;
    for (const bool ours : {true, false})
      benchmark::RegisterBenchmark((std::string(ours ? "cadsurf/" : "gmsh_2/") + p.name).c_str(),
                                   [&p, ours](benchmark::State& s) { mesh(s, p, ours); })
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
