// Cutting the volume into parts (see part_plan.h).
//
// The coarse mesh keeps every input triangle (TetGen's "Y") and is made
// with sizes a few times the wanted ones, so that it is cheap and its
// tetrahedra are of fair shape. Its dual graph, weighted by the number of
// fine tetrahedra each coarse one will hold, is split by Scotch; a coarse
// tetrahedron most of whose neighbours are in another part then moves
// there, so that the interfaces are not jagged. The interface triangles are
// coarse faces; their edges that are not input edges are bisected, longest
// (against the wanted size) first, until none is too long. Both sides of an
// interface take the very same triangles, so the parts' meshes meet
// conformingly; input triangles are never split.
#include "part_plan.h"

#include "tetgen_call.h"

#include <cstdint>
#include <cstdio>

// Scotch's header needs FILE and the fixed-width integers declared first.
extern "C" {
#include <scotch.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <queue>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ostrel_rank {
namespace {

using mgs::tetra_hpc::rank_job;
using vec3 = std::array<double, 3>;
using triple = std::array<int, 3>;

// An interface edge longer than this many times its wanted size is bisected.
constexpr double longest_interface_edge = 2.0;

vec3 point_of(const std::vector<double>& xyz, int v) {  // v 1-based
  const double* p = &xyz[3 * static_cast<std::size_t>(v - 1)];
  return {p[0], p[1], p[2]};
}

double distance(const vec3& a, const vec3& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

double volume6(const vec3& a, const vec3& b, const vec3& c, const vec3& d) {
  const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
  const double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
  const double wx = d[0] - a[0], wy = d[1] - a[1], wz = d[2] - a[2];
  return (uy * vz - uz * vy) * wx + (uz * vx - ux * vz) * wy + (ux * vy - uy * vx) * wz;
}

triple sorted(int a, int b, int c) {
  triple t{a, b, c};
  std::sort(t.begin(), t.end());
  return t;
}

std::uint64_t edge_key(int a, int b) {
  if (a > b) std::swap(a, b);
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) |
         static_cast<std::uint32_t>(b);
}

// The coarse mesh's sizes against the wanted ones: three times on small
// volumes, where a finer coarse mesh keeps the interfaces smooth, up to six
// times on large ones, where rank 0 would otherwise spend seconds on it.
double coarse_factor(const rank_job& job, const std::vector<double>& wanted) {
  const std::vector<double>& xyz = job.input.xyz;
  const std::vector<int>& tri = job.input.triangles;
  double volume6 = 0;
  for (std::size_t t = 0; t + 2 < tri.size(); t += 3) {
    const vec3 a = point_of(xyz, tri[t]), b = point_of(xyz, tri[t + 1]),
               c = point_of(xyz, tri[t + 2]);
    volume6 += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
               a[2] * (b[0] * c[1] - b[1] * c[0]);
  }
  double h = 0;
  for (const double w : wanted) h += w / static_cast<double>(wanted.size());
  if (!(h > 0)) return 3.0;
  const double foreseen = 1.2 * std::fabs(volume6) / 6.0 / (h * h * h / (6 * std::sqrt(2.0)));
  return std::clamp(3.0 * std::cbrt(foreseen / 200000.0), 3.0, 6.0);
}
// The coarse mesh and what is known of each of its tetrahedra.
struct coarse_mesh {
  std::vector<double> xyz;   // input points first
  std::vector<double> size;  // wanted fine size at each point
  std::vector<int> tets;     // 4 per tetrahedron, 1-based
  // Per tetrahedron and face k (the face opposite corner k): the
  // tetrahedron across it or -1, and whether the face is an input triangle.
  std::vector<int> across;
  std::vector<char> on_input;
  std::vector<int> region;
  int count() const { return static_cast<int>(tets.size() / 4); }
  triple face(int t, int k) const {
    triple f{};
    int n = 0;
    for (int i = 0; i < 4; ++i)
      if (i != k) f[n++] = tets[4 * static_cast<std::size_t>(t) + i];
    return f;
  }
  vec3 centroid(int t) const {
    vec3 c{0, 0, 0};
    for (int i = 0; i < 4; ++i) {
      const vec3 p = point_of(xyz, tets[4 * static_cast<std::size_t>(t) + i]);
      for (int j = 0; j < 3; ++j) c[j] += 0.25 * p[j];
    }
    return c;
  }
};

// Links every face to the tetrahedron across it and marks input triangles.
void link_faces(coarse_mesh& m, const std::vector<int>& input_triangles) {
  const int n = m.count();
  struct entry {
    triple key;
    int owner;  // 4 * tetrahedron + face, or -1 - triangle for an input triangle
  };
  std::vector<entry> all;
  all.reserve(4 * static_cast<std::size_t>(n) + input_triangles.size() / 3);
  for (int t = 0; t < n; ++t)
    for (int k = 0; k < 4; ++k) {
      const triple f = m.face(t, k);
      all.push_back({sorted(f[0], f[1], f[2]), 4 * t + k});
    }
  for (std::size_t t = 0; t < input_triangles.size() / 3; ++t)
    all.push_back(
        {sorted(input_triangles[3 * t], input_triangles[3 * t + 1], input_triangles[3 * t + 2]),
         -1 - static_cast<int>(t)});
  std::sort(all.begin(), all.end(), [](const entry& a, const entry& b) {
    return a.key != b.key ? a.key < b.key : a.owner < b.owner;
  });
  m.across.assign(4 * static_cast<std::size_t>(n), -1);
  m.on_input.assign(4 * static_cast<std::size_t>(n), 0);
  for (std::size_t i = 0; i < all.size();) {
    std::size_t j = i;
    while (j < all.size() && all[j].key == all[i].key) ++j;
    bool input = false;
    std::vector<int> sides;
    for (std::size_t k = i; k < j; ++k) {
      if (all[k].owner < 0)
        input = true;
      else
        sides.push_back(all[k].owner);
    }
    for (const int s : sides) m.on_input[s] = input ? 1 : 0;
    if (sides.size() == 2) {
      m.across[sides[0]] = sides[1] / 4;
      m.across[sides[1]] = sides[0] / 4;
    }
    i = j;
  }
}

// Walks from `seed` across faces to the tetrahedra `take` accepts (and
// marks) for the face and the tetrahedron across it.
void flood(const coarse_mesh& m, int seed, const std::function<bool(std::size_t, int)>& take) {
  std::vector<int> stack{seed};
  while (!stack.empty()) {
    const int u = stack.back();
    stack.pop_back();
    for (int k = 0; k < 4; ++k) {
      const std::size_t f = 4 * static_cast<std::size_t>(u) + k;
      const int w = m.across[f];
      if (w >= 0 && take(f, w)) stack.push_back(w);
    }
  }
}

// Region of each coarse tetrahedron: flooded from the side of the triangle
// that first touches each region, across faces that are not input triangles.
std::string find_coarse_regions(coarse_mesh& m, const rank_job& job) {
  const int n = m.count();
  m.region.assign(static_cast<std::size_t>(n), -1);
  if (job.first_side.size() <= 1) {
    std::fill(m.region.begin(), m.region.end(), 0);
    return std::string();
  }
  // The tetrahedra on each input triangle, found through the face keys.
  std::vector<std::pair<triple, int>> faces;
  faces.reserve(4 * static_cast<std::size_t>(n));
  for (int t = 0; t < n; ++t)
    for (int k = 0; k < 4; ++k)
      if (m.on_input[4 * static_cast<std::size_t>(t) + k]) {
        const triple f = m.face(t, k);
        faces.push_back({sorted(f[0], f[1], f[2]), 4 * t + k});
      }
  std::sort(faces.begin(), faces.end());
  const std::vector<int>& tri = job.input.triangles;
  for (std::size_t r = 0; r < job.first_side.size(); ++r) {
    const long long side = job.first_side[r];
    const int t = static_cast<int>(side / 2);
    const int a = tri[3 * t], b = tri[3 * t + 1], c = tri[3 * t + 2];
    const triple key = sorted(a, b, c);
    auto at = std::lower_bound(faces.begin(), faces.end(), std::make_pair(key, -1));
    int seed = -1;
    for (; at != faces.end() && at->first == key; ++at) {
      const int tet = at->second / 4, k = at->second % 4;
      const int d = m.tets[4 * static_cast<std::size_t>(tet) + k];
      const double v =
          volume6(point_of(m.xyz, a), point_of(m.xyz, b), point_of(m.xyz, c), point_of(m.xyz, d));
      if ((side % 2 == 0) == (v > 0)) seed = tet;
    }
    if (seed < 0)
      return "the coarse mesh has no tetrahedron on the inner side of triangle " +
             std::to_string(t + 1);
    if (m.region[seed] >= 0) continue;
    m.region[seed] = static_cast<int>(r);
    flood(m, seed, [&](std::size_t f, int w) {
      if (m.on_input[f] || m.region[w] >= 0) return false;
      m.region[w] = static_cast<int>(r);
      return true;
    });
  }
  for (int t = 0; t < n; ++t)
    if (m.region[t] < 0) return "the coarse mesh has tetrahedra outside every region";
  return std::string();
}

double foreseen_fine(const coarse_mesh& m, int t) {
  const int* v = &m.tets[4 * static_cast<std::size_t>(t)];
  double h = 0;
  for (int i = 0; i < 4; ++i) h += 0.25 * m.size[v[i] - 1];
  const double vol = std::fabs(volume6(point_of(m.xyz, v[0]), point_of(m.xyz, v[1]),
                                       point_of(m.xyz, v[2]), point_of(m.xyz, v[3]))) /
                     6.0;
  // A regular tetrahedron of edge h has volume h^3 / (6 sqrt 2); Delaunay
  // meshes hold about 1.2 times as many.
  return 1.2 * vol / (h * h * h / (6 * std::sqrt(2.0)));
}

// Scotch's partition of the dual graph (faces that are not input
// triangles), seeded so that runs repeat.
std::string partition(const coarse_mesh& m, int count, long long seed, std::vector<int>& part) {
  const int n = m.count();
  part.assign(static_cast<std::size_t>(n), 0);
  if (count <= 1) return std::string();
  std::vector<SCOTCH_Num> start(static_cast<std::size_t>(n) + 1, 0), ends, loads(n);
  for (int t = 0; t < n; ++t) {
    for (int k = 0; k < 4; ++k) {
      const std::size_t f = 4 * static_cast<std::size_t>(t) + k;
      if (m.across[f] >= 0 && !m.on_input[f]) ends.push_back(m.across[f]);
    }
    start[t + 1] = static_cast<SCOTCH_Num>(ends.size());
    loads[t] = static_cast<SCOTCH_Num>(std::max(1.0, std::round(foreseen_fine(m, t))));
  }
  // A context of its own, deterministic and seeded: Scotch's threads would
  // otherwise make two runs with one seed cut differently.
  SCOTCH_Context context;
  SCOTCH_Graph graph, bound;
  SCOTCH_Strat strategy;
  if (SCOTCH_contextInit(&context) != 0) return "Scotch cannot start";
  SCOTCH_stratInit(&strategy);
  std::vector<SCOTCH_Num> parts(static_cast<std::size_t>(n), 0);
  std::string why;
  bool have_graph = false, have_bound = false;
  if (SCOTCH_contextOptionSetNum(&context, SCOTCH_OPTIONNUMDETERMINISTIC, 1) != 0 ||
      SCOTCH_contextRandomClone(&context) != 0) {
    why = "Scotch cannot set up a deterministic run";
  } else if (SCOTCH_graphInit(&graph) != 0) {
    why = "Scotch cannot start a graph";
  } else {
    have_graph = true;
    SCOTCH_contextRandomSeed(&context, static_cast<SCOTCH_Num>(seed));
    SCOTCH_contextRandomReset(&context);
    if (SCOTCH_graphBuild(&graph, 0, n, start.data(), nullptr, loads.data(), nullptr,
                          static_cast<SCOTCH_Num>(ends.size()),
                          ends.empty() ? nullptr : ends.data(), nullptr) != 0)
      why = "Scotch refused the coarse mesh's graph";
    else if (SCOTCH_graphInit(&bound) != 0 ||
             SCOTCH_contextBindGraph(&context, &graph, &bound) != 0)
      why = "Scotch cannot bind the graph to its context";
    else if (have_bound = true;
             SCOTCH_stratGraphMapBuild(&strategy, SCOTCH_STRATQUALITY, count, 0.03) != 0)
      why = "Scotch cannot build its strategy";
    else if (SCOTCH_graphPart(&bound, count, &strategy, parts.data()) != 0)
      why = "Scotch failed to partition the coarse mesh";
  }
  SCOTCH_stratExit(&strategy);
  if (have_bound) SCOTCH_graphExit(&bound);
  if (have_graph) SCOTCH_graphExit(&graph);
  SCOTCH_contextExit(&context);
  if (!why.empty()) return why;
  for (int t = 0; t < n; ++t) part[t] = static_cast<int>(parts[t]);
  // A tetrahedron with three of its four neighbours in one other part moves
  // there: the interface then runs along faces instead of around spikes.
  for (int sweep = 0; sweep < 3; ++sweep) {
    bool moved = false;
    for (int t = 0; t < n; ++t) {
      int other[4] = {0, 0, 0, 0}, votes[4] = {0, 0, 0, 0}, kinds = 0;
      for (int k = 0; k < 4; ++k) {
        const std::size_t f = 4 * static_cast<std::size_t>(t) + k;
        const int w = m.across[f];
        if (w < 0 || m.on_input[f] || part[w] == part[t]) continue;
        int i = 0;
        while (i < kinds && other[i] != part[w]) ++i;
        if (i == kinds) {
          other[kinds] = part[w];
          votes[kinds++] = 0;
        }
        ++votes[i];
      }
      for (int i = 0; i < kinds; ++i)
        if (votes[i] >= 3) {
          part[t] = other[i];
          moved = true;
        }
    }
    if (!moved) break;
  }
  return std::string();
}

// The interface triangles, bisected until their edges fit the sizes.
struct interface_set {
  std::vector<triple> tri;
  std::vector<std::pair<int, int>> sides;  // the two parts of each triangle
};

void refine_interfaces(interface_set& s, std::vector<double>& xyz, std::vector<double>& size,
                       const std::vector<int>& input_triangles) {
  // Input edges are never split; and next to them an edge is not split
  // below the longest input edge at its ends: the triangles between an
  // input edge and an apex sliding towards it, whose two other edges add up
  // to more than the input edge, would otherwise be split for ever.
  std::unordered_map<std::uint64_t, char> input_edge;
  std::vector<double> longest_input(size.size(), 0.0);
  for (std::size_t t = 0; t < input_triangles.size() / 3; ++t)
    for (int k = 0; k < 3; ++k) {
      const int a = input_triangles[3 * t + k], b = input_triangles[3 * t + (k + 1) % 3];
      input_edge[edge_key(a, b)] = 1;
      const double l = distance(point_of(xyz, a), point_of(xyz, b));
      longest_input[a - 1] = std::max(longest_input[a - 1], l);
      longest_input[b - 1] = std::max(longest_input[b - 1], l);
    }
  std::unordered_map<std::uint64_t, std::vector<int>> on_edge;
  for (std::size_t t = 0; t < s.tri.size(); ++t)
    for (int k = 0; k < 3; ++k)
      on_edge[edge_key(s.tri[t][k], s.tri[t][(k + 1) % 3])].push_back(static_cast<int>(t));
  using item = std::pair<double, std::uint64_t>;
  std::priority_queue<item> queue;
  auto ratio = [&](int a, int b) {
    return distance(point_of(xyz, a), point_of(xyz, b)) / (0.5 * (size[a - 1] + size[b - 1]));
  };
  auto consider = [&](int a, int b) {
    const std::uint64_t key = edge_key(a, b);
    if (input_edge.count(key) != 0) return;
    const double r = ratio(a, b);
    const double l = distance(point_of(xyz, a), point_of(xyz, b));
    const double floor =
        1.1 * std::max(a <= static_cast<int>(longest_input.size()) ? longest_input[a - 1] : 0.0,
                       b <= static_cast<int>(longest_input.size()) ? longest_input[b - 1] : 0.0);
    if (r > longest_interface_edge && l > floor) queue.push({r, key});
  };
  for (const auto& [key, tris] : on_edge) {
    (void)tris;
    consider(static_cast<int>(key >> 32), static_cast<int>(key & 0xffffffffu));
  }
  while (!queue.empty()) {
    const std::uint64_t key = queue.top().second;
    queue.pop();
    const auto found = on_edge.find(key);
    if (found == on_edge.end()) continue;
    const int a = static_cast<int>(key >> 32), b = static_cast<int>(key & 0xffffffffu);
    const std::vector<int> tris = std::move(found->second);
    on_edge.erase(found);
    const vec3 pa = point_of(xyz, a), pb = point_of(xyz, b);
    for (int j = 0; j < 3; ++j) xyz.push_back(0.5 * (pa[j] + pb[j]));
    size.push_back(0.5 * (size[a - 1] + size[b - 1]));
    const int mid = static_cast<int>(size.size());
    for (const int t : tris) {
      triple& v = s.tri[t];
      int i = 0;
      while (!((v[i] == a && v[(i + 1) % 3] == b) || (v[i] == b && v[(i + 1) % 3] == a))) ++i;
      const int p = v[i], q = v[(i + 1) % 3], r = v[(i + 2) % 3];
      const int t2 = static_cast<int>(s.tri.size());
      v = {p, mid, r};
      s.tri.push_back({mid, q, r});
      s.sides.push_back(s.sides[t]);
      auto& qr = on_edge[edge_key(q, r)];
      std::replace(qr.begin(), qr.end(), t, t2);
      on_edge[edge_key(p, mid)].push_back(t);
      on_edge[edge_key(mid, q)].push_back(t2);
      auto& mr = on_edge[edge_key(mid, r)];
      mr.push_back(t);
      mr.push_back(t2);
    }
    consider(a, mid);
    consider(mid, b);
    for (const int t : tris) consider(mid, s.tri[t][2]);
  }
}

// Groups of tetrahedra for which `keep` holds, connected through faces
// `through` accepts; calls `found` with one tetrahedron of each group.
void each_group(const coarse_mesh& m, const std::function<bool(int)>& keep,
                const std::function<bool(std::size_t face)>& through,
                const std::function<void(int)>& found, std::vector<int>& mark, int stamp) {
  for (int t = 0; t < m.count(); ++t) {
    if (mark[t] == stamp || !keep(t)) continue;
    found(t);
    mark[t] = stamp;
    flood(m, t, [&](std::size_t f, int w) {
      if (mark[w] == stamp || !keep(w) || !through(f)) return false;
      mark[w] = stamp;
      return true;
    });
  }
}

// Part p's boundary, in local numbering, with its seeds and holes.
part_boundary gather_part(const coarse_mesh& m, const std::vector<int>& part, int p,
                          const interface_set& faces, const std::vector<double>& xyz,
                          const std::vector<double>& size, const std::vector<int>& global_of,
                          const std::vector<int>& input_triangles, std::vector<int>& mark,
                          int& stamp) {
  part_boundary b;
  std::unordered_map<int, int> local;
  auto use = [&](int v) {
    const auto [at, added] = local.emplace(v, static_cast<int>(b.global.size()) + 1);
    if (added) {
      b.global.push_back(global_of[v - 1]);
      for (int j = 0; j < 3; ++j) b.xyz.push_back(xyz[3 * static_cast<std::size_t>(v - 1) + j]);
      b.size.push_back(size[v - 1]);
    }
    return at->second;
  };
  // Input triangles on a tetrahedron of the part, each once.
  std::vector<char> taken(input_triangles.size() / 3, 0);
  std::vector<std::pair<triple, int>> input_keys;
  for (std::size_t t = 0; t < input_triangles.size() / 3; ++t)
    input_keys.push_back(
        {sorted(input_triangles[3 * t], input_triangles[3 * t + 1], input_triangles[3 * t + 2]),
         static_cast<int>(t)});
  std::sort(input_keys.begin(), input_keys.end());
  for (int t = 0; t < m.count(); ++t) {
    if (part[t] != p) continue;
    b.foreseen_tetrahedra += foreseen_fine(m, t);
    for (int k = 0; k < 4; ++k) {
      if (!m.on_input[4 * static_cast<std::size_t>(t) + k]) continue;
      const triple f = m.face(t, k);
      const triple key = sorted(f[0], f[1], f[2]);
      const auto at =
          std::lower_bound(input_keys.begin(), input_keys.end(), std::make_pair(key, -1));
      if (at == input_keys.end() || at->first != key || taken[at->second]) continue;
      taken[at->second] = 1;
      for (int j = 0; j < 3; ++j) b.triangles.push_back(use(input_triangles[3 * at->second + j]));
    }
  }
  for (std::size_t t = 0; t < faces.tri.size(); ++t)
    if (faces.sides[t].first == p || faces.sides[t].second == p)
      for (int j = 0; j < 3; ++j) b.triangles.push_back(use(faces.tri[t][j]));
  // One seed per group of the part's tetrahedra of one region.
  ++stamp;
  each_group(
      m, [&](int t) { return part[t] == p; }, [&](std::size_t f) { return !m.on_input[f]; },
      [&](int t) {
        const vec3 c = m.centroid(t);
        b.regions.insert(b.regions.end(), {c[0], c[1], c[2], m.region[t] + 1.0});
      },
      mark, stamp);
  // One hole per group of the other parts' tetrahedra.
  ++stamp;
  each_group(
      m, [&](int t) { return part[t] != p; }, [](std::size_t) { return true; },
      [&](int t) {
        const vec3 c = m.centroid(t);
        b.holes.insert(b.holes.end(), {c[0], c[1], c[2]});
      },
      mark, stamp);
  return b;
}

}  // namespace

std::vector<double> vertex_sizes(const rank_job& job) {
  const std::vector<double>& xyz = job.input.xyz;
  const std::vector<int>& tri = job.input.triangles;
  const std::size_t nv = xyz.size() / 3;
  std::vector<double> total(nv, 0.0);
  std::vector<int> count(nv, 0);
  for (std::size_t t = 0; t < tri.size() / 3; ++t)
    for (int k = 0; k < 3; ++k) {
      const int a = tri[3 * t + k], b = tri[3 * t + (k + 1) % 3];
      const double l = distance(point_of(xyz, a), point_of(xyz, b));
      total[a - 1] += l;
      total[b - 1] += l;
      count[a - 1] += 1;
      count[b - 1] += 1;
    }
  std::vector<double> size(nv, 0.0);
  for (std::size_t v = 0; v < nv; ++v) {
    double h = count[v] > 0 ? total[v] / count[v] : 0.0;
    if (job.sizes.max_size > 0) h = std::min(h, job.sizes.max_size);
    if (job.sizes.min_size > 0) h = std::max(h, job.sizes.min_size);
    size[v] = h;
  }
  return size;
}

std::string plan_single(const rank_job& job, part_plan& plan) {
  if (job.first_side.size() > 1) return plan_parts(job, 1, plan);
  part_boundary b;
  const int nv = static_cast<int>(job.input.xyz.size() / 3);
  for (int v = 1; v <= nv; ++v) b.global.push_back(v);
  b.xyz = job.input.xyz;
  b.size = vertex_sizes(job);
  b.triangles = job.input.triangles;
  plan.parts.assign(1, std::move(b));
  return std::string();
}

std::string plan_parts(const rank_job& job, int count, part_plan& plan) {
  const std::vector<double> wanted = vertex_sizes(job);
  tetgen_mesh_input coarse_in;
  coarse_in.xyz = job.input.xyz;
  coarse_in.triangles = job.input.triangles;
  const double factor = coarse_factor(job, wanted);
  for (const double h : wanted) coarse_in.size.push_back(factor * h);
  tetgen_mesh_output coarse_out;
  const std::string failed = run_tetgen("pq2.0YQ", coarse_in, coarse_out, {});
  if (!failed.empty()) return "the coarse mesh failed: " + failed;
  coarse_mesh m;
  m.xyz = std::move(coarse_out.xyz);
  m.tets = std::move(coarse_out.tetrahedra);
  m.size = wanted;
  for (std::size_t v = wanted.size(); v < coarse_out.size.size(); ++v)
    m.size.push_back(coarse_out.size[v] / factor);
  if (m.size.size() != m.xyz.size() / 3) return "TetGen gave no size for its coarse points";
  link_faces(m, job.input.triangles);
  if (std::string why = find_coarse_regions(m, job); !why.empty()) return why;
  std::vector<int> part;
  if (std::string why = partition(m, count, job.partition_seed, part); !why.empty()) return why;
  plan.coarse_tetrahedra = m.count();

  interface_set faces;
  for (int t = 0; t < m.count(); ++t)
    for (int k = 0; k < 4; ++k) {
      const std::size_t f = 4 * static_cast<std::size_t>(t) + k;
      const int w = m.across[f];
      // Each interface face once, from its lower-numbered side.
      if (w < t || m.on_input[f] || part[w] == part[t]) continue;
      faces.tri.push_back(m.face(t, k));
      faces.sides.push_back({part[t], part[w]});
    }
  std::vector<double> xyz = m.xyz, size = m.size;
  refine_interfaces(faces, xyz, size, job.input.triangles);
  plan.interface_triangles = static_cast<long>(faces.tri.size());

  // Input vertices keep their numbers; the coarse points and midpoints the
  // interfaces use are numbered after them, in order.
  const int input_vertices = static_cast<int>(job.input.xyz.size() / 3);
  std::vector<int> global_of(size.size(), 0);
  for (int v = 1; v <= input_vertices; ++v) global_of[v - 1] = v;
  int next = input_vertices;
  for (const triple& t : faces.tri)
    for (const int v : t)
      if (v > input_vertices && global_of[v - 1] == 0) global_of[v - 1] = ++next;
  plan.interface_xyz.assign(3 * static_cast<std::size_t>(next - input_vertices), 0.0);
  for (std::size_t v = input_vertices; v < global_of.size(); ++v)
    if (global_of[v] != 0)
      for (int j = 0; j < 3; ++j)
        plan.interface_xyz[3 * static_cast<std::size_t>(global_of[v] - input_vertices - 1) + j] =
            xyz[3 * v + j];

  std::vector<int> mark(static_cast<std::size_t>(m.count()), 0);
  int stamp = 0;
  plan.parts.clear();
  for (int p = 0; p < count; ++p)
    plan.parts.push_back(
        gather_part(m, part, p, faces, xyz, size, global_of, job.input.triangles, mark, stamp));
  return std::string();
}

std::string write_part(const part_boundary& part) {
  mgs::wire::writer w;
  w.put_array(part.global);
  w.put_array(part.xyz);
  w.put_array(part.size);
  w.put_array(part.triangles);
  w.put_array(part.regions);
  w.put_array(part.holes);
  w.put(part.foreseen_tetrahedra);
  return w.take();
}

part_boundary read_part(const std::string& bytes) {
  mgs::wire::reader r(bytes);
  part_boundary part;
  part.global = r.get_array<int>();
  part.xyz = r.get_array<double>();
  part.size = r.get_array<double>();
  part.triangles = r.get_array<int>();
  part.regions = r.get_array<double>();
  part.holes = r.get_array<double>();
  part.foreseen_tetrahedra = r.get<double>();
  if (!r.at_end()) throw std::runtime_error("a part's boundary has trailing bytes");
  return part;
}

}  // namespace ostrel_rank
