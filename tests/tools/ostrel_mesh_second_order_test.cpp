// Second-order volume meshes of CAD files: the mid-edge nodes of the
// boundary lie on the CAD surfaces (and on the CAD edges where two faces
// meet), the tetrahedra stay valid at their corners, and the element counts
// are those of the first-order mesh. Read back with meshio.
#include <gtest/gtest.h>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <STEPControl_Writer.hxx>
#include <TopoDS_Shape.hxx>

#include <fstream>
#include <sstream>
#include <string>

#include "support/test_paths.h"
#include "tool_process.h"

namespace {

using ostrel_test::run_tool;
using ostrel_test::temp_dir;

// Reads a .msh and prints: tetrahedra, triangles (of either order), the
// largest relative distance of a boundary mid-edge node from the CAD, the
// number of boundary edges whose straight midpoint is off the CAD, and the
// number of tetrahedron corners whose Jacobian changed sign. The CAD is a
// sphere of radius R at the origin, or a cylinder of radius R and height H
// on the z axis from z = 0.
const char* const check_script = R"(
import sys, numpy, meshio
m = meshio.read(sys.argv[1]); kind = sys.argv[2]; R = float(sys.argv[3]); H = float(sys.argv[4])
p = m.points
def cells(*types):
    return numpy.concatenate([c.data for c in m.cells if c.type in types] or [numpy.zeros((0, 10), int)])
tets, tris = cells('tetra', 'tetra10'), cells('triangle', 'triangle6')
def off_cad(q, corners):
    if kind == 'sphere':
        return abs(numpy.linalg.norm(q) - R) / R
    for z0 in (0.0, H):
        if all(abs(p[c][2] - z0) <= 1e-9 * H for c in corners):
            return abs(q[2] - z0) / H
    return abs(numpy.hypot(q[0], q[1]) - R) / R
worst, straight_off = 0.0, 0
pairs = [(0, 1), (1, 2), (2, 0)]
for t in tris:
    for e, (a, b) in enumerate(pairs):
        if tris.shape[1] == 6:
            worst = max(worst, off_cad(p[t[3 + e]], t[:3]))
        if off_cad(0.5 * (p[t[a]] + p[t[b]]), t[:3]) > 1e-6:
            straight_off += 1
inverted = 0
if tets.shape[1] == 10:
    for t in tets:
        x = p[t[:4]]
        mid = {}
        for k in range(4, 10):
            d = [(numpy.linalg.norm(0.5 * (x[i] + x[j]) - p[t[k]]), i, j)
                 for i in range(4) for j in range(i + 1, 4)]
            _, i, j = min(d)
            mid[(i, j)] = mid[(j, i)] = p[t[k]]
        for i in range(4):
            js = [j for j in range(4) if j != i]
            straight = numpy.linalg.det(numpy.array([x[j] - x[i] for j in js]))
            curved = numpy.linalg.det(numpy.array([4 * mid[(i, j)] - 3 * x[i] - x[j] for j in js]))
            if curved * straight <= 0:
                inverted += 1
print(len(tets), len(tris), '%.3g' % worst, straight_off // 2, inverted)
)";

struct readback {
  long tetrahedra = -1, triangles = -1, straight_off = -1, inverted = -1;
  double worst = -1;
};

readback read_back(const temp_dir& dir, const std::string& msh, const std::string& kind, double r,
                   double h) {
  const std::string script = dir.file("check.py");
  std::ofstream(script) << check_script;
  std::string output;
  const int status =
      ostrel_test::run_command(std::string(OSTREL_PYTHON3) + " " + script + " " + msh + " " + kind +
                                   " " + std::to_string(r) + " " + std::to_string(h),
                               &output);
  EXPECT_EQ(status, 0) << output;
  readback result;
  std::istringstream(output) >> result.tetrahedra >> result.triangles >> result.worst >>
      result.straight_off >> result.inverted;
  return result;
}

TEST(ostrel_mesh_second_order, cad_boundary_nodes_lie_on_the_cad) {
  struct shape_case {
    const char* kind;
    TopoDS_Shape shape;
    double r, h;
  };
  const shape_case cases[] = {
      {"sphere", BRepPrimAPI_MakeSphere(10).Shape(), 10, 0},
      {"cylinder", BRepPrimAPI_MakeCylinder(5, 10).Shape(), 5, 10},
  };
  for (const shape_case& c : cases) {
    SCOPED_TRACE(c.kind);
    const temp_dir dir;
    const std::string step = dir.file("part.step");
    STEPControl_Writer writer;
    ASSERT_EQ(writer.Transfer(c.shape, STEPControl_AsIs), IFSelect_RetDone);
    ASSERT_EQ(writer.Write(step.c_str()), IFSelect_RetDone);

    const std::string first = dir.file("first.msh"), second = dir.file("second.msh");
    const auto linear = run_tool({"tetra", step, "-o", first, "-q"});
    ASSERT_EQ(linear.status, 0) << linear.err;
    const auto quadratic = run_tool({"tetra", step, "-o", second, "-q", "-p", "order=2"});
    ASSERT_EQ(quadratic.status, 0) << quadratic.err;
    EXPECT_EQ(quadratic.err.find("left on the straight edge"), std::string::npos) << quadratic.err;

    const readback before = read_back(dir, first, c.kind, c.r, c.h);
    const readback after = read_back(dir, second, c.kind, c.r, c.h);
    EXPECT_GT(before.tetrahedra, 0);
    EXPECT_EQ(after.tetrahedra, before.tetrahedra);
    EXPECT_EQ(after.triangles, before.triangles);
    // Straight, the boundary edges' midpoints are off the curved CAD; the
    // written mid-edge nodes are on it, with no tetrahedron turned inside out.
    EXPECT_GT(before.straight_off, 0);
    EXPECT_GE(after.worst, 0);
    EXPECT_LT(after.worst, 1e-6);
    EXPECT_EQ(after.inverted, 0);
  }
}

}  // namespace
