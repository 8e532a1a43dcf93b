// The check and clean commands: the surface cleaner's defect lists with the
// verdict on them, its repair written to a file, and the repair a volume
// command makes first when asked.
#include "cleaning.h"

#include "commands.h"

#include <ostrel/cleaner.h>
#include <ostrel/message_data.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "json_summary.h"
#include "mesh_files.h"
#include "output_file.h"
#include "recording.h"
#include "run_feedback.h"
#include "surface_writers.h"
#include "tool_failure.h"

namespace ostrel_mesh {

namespace {

// How many entries of each list are printed.
constexpr int shown_entries = 10;

struct defect_list {
  const char* name;
  const char* meaning;
  int count;
  std::vector<int> first;  // the first entries, two per Inter_1d pair
  // For FreeEdge, which lists both: the edges used by one triangle and the
  // edges used by three or more, counted on the surface the list is of.
  int free_edges = 0, non_manifold_edges = 0;
};

// Edges used by one triangle, and by three or more, of `surface`.
std::pair<int, int> edge_uses(const Ostrel::mesh& surface) {
  std::vector<std::pair<int, int>> sides;
  const int n = surface.get_triangle_count();
  sides.reserve(3 * static_cast<std::size_t>(n));
  for (int t = 1; t <= n; ++t) {
    int v[3] = {0, 0, 0};
    surface.get_triangle_vertices(t, v);
    for (int k = 0; k < 3; ++k)
      if (v[k] != v[(k + 1) % 3])
        sides.emplace_back(std::min(v[k], v[(k + 1) % 3]), std::max(v[k], v[(k + 1) % 3]));
  }
  std::sort(sides.begin(), sides.end());
  std::pair<int, int> uses{0, 0};
  for (std::size_t i = 0; i < sides.size();) {
    std::size_t j = i;
    while (j < sides.size() && sides[j] == sides[i]) ++j;
    if (j - i == 1) ++uses.first;
    if (j - i > 2) ++uses.second;
    i = j;
  }
  return uses;
}

// The parity forest of non_orientable_components: for each triangle its
// parent and whether it turns against it; a root marks a component whose
// triangles were found unable to agree.
struct turn_forest {
  std::vector<int> parent;
  std::vector<char> against, twisted;
  explicit turn_forest(int n)
      : parent(static_cast<std::size_t>(n)), against(parent.size(), 0), twisted(parent.size(), 0) {
    std::iota(parent.begin(), parent.end(), 0);
  }
  // The root of t, with whether t turns against it.
  std::pair<int, bool> root(int t) {
    bool flipped = false;
    int r = t;
    while (parent[r] != r) {
      flipped ^= against[r] != 0;
      r = parent[r];
    }
    // Points the path at the root, each with its own turn against the root.
    bool left = flipped;
    while (parent[t] != r) {
      const int up = parent[t];
      const bool next = left ^ (against[t] != 0);
      parent[t] = r;
      against[t] = left;
      t = up;
      left = next;
    }
    return {r, flipped};
  }
  // Records that a and b must turn alike (or opposite, when `opposite`).
  void join(int a, int b, bool opposite) {
    const auto [ra, fa] = root(a);
    const auto [rb, fb] = root(b);
    if (ra == rb) {
      if ((fa != fb) != opposite) twisted[ra] = 1;
      return;
    }
    parent[rb] = ra;
    against[rb] = (fa != fb) != opposite;
    twisted[ra] = twisted[ra] || twisted[rb];
  }
};

// Components, joined across the edges exactly two triangles share, whose
// triangles cannot all be made to turn the same way (a closed-up Moebius-like
// band). No list shows them, yet a volume mesher cannot tell their inside
// from their outside; the clean's orientation pass counts them the same way.
int non_orientable_components(const Ostrel::mesh& surface) {
  struct side {
    int lo, hi, triangle;
    bool rising;  // the triangle runs from lo to hi
    bool operator<(const side& o) const { return std::tie(lo, hi) < std::tie(o.lo, o.hi); }
  };
  const int n = surface.get_triangle_count();
  std::vector<side> sides;
  sides.reserve(3 * static_cast<std::size_t>(n));
  for (int t = 1; t <= n; ++t) {
    int v[3] = {0, 0, 0};
    surface.get_triangle_vertices(t, v);
    for (int k = 0; k < 3; ++k) {
      const int a = v[k], b = v[(k + 1) % 3];
      if (a != b) sides.push_back({std::min(a, b), std::max(a, b), t - 1, a < b});
    }
  }
  std::stable_sort(sides.begin(), sides.end());
  turn_forest forest(n);
  for (std::size_t i = 0; i < sides.size();) {
    std::size_t j = i;
    while (j < sides.size() && !(sides[i] < sides[j])) ++j;
    // Two triangles running the same way along their edge turn opposite ways.
    if (j - i == 2 && sides[i].triangle != sides[i + 1].triangle)
      forest.join(sides[i].triangle, sides[i + 1].triangle, sides[i].rising == sides[i + 1].rising);
    i = j;
  }
  int count = 0;
  for (int t = 0; t < n; ++t)
    if (forest.parent[t] == t && forest.twisted[t]) ++count;
  return count;
}

// `surface` is the surface the lists are of.
std::vector<defect_list> read_lists(Ostrel::cleaner& c, const Ostrel::mesh& surface) {
  struct single {
    const char* name;
    const char* meaning;
    int (Ostrel::cleaner::*count)();
    int (Ostrel::cleaner::*entry)(int);
  };
  const single singles[] = {
      {"SmallTri", "small triangles", &Ostrel::cleaner::get_SmallTri_count,
       &Ostrel::cleaner::get_SmallTri},
      {"BadShape", "badly shaped triangles", &Ostrel::cleaner::get_BadShape_count,
       &Ostrel::cleaner::get_BadShape},
      {"Overlap", "overlapping triangles, in pairs", &Ostrel::cleaner::get_Overlap_count,
       &Ostrel::cleaner::get_Overlap},
      {"FreeEdge", "triangles with a free or non-manifold edge, once per edge and triangle",
       &Ostrel::cleaner::get_FreeEdge_count, &Ostrel::cleaner::get_FreeEdge},
      {"Inter", "intersecting triangles, in pairs", &Ostrel::cleaner::get_Inter_count,
       &Ostrel::cleaner::get_Inter},
      {"NearTri", "too near triangles, in pairs", &Ostrel::cleaner::get_NearTri_count,
       &Ostrel::cleaner::get_NearTri},
  };
  std::vector<defect_list> lists;
  for (const single& s : singles) {
    defect_list l{s.name, s.meaning, (c.*s.count)(), {}};
    for (int i = 1; i <= l.count && i <= shown_entries; ++i) l.first.push_back((c.*s.entry)(i));
    if (l.count > 0 && std::string(l.name) == "FreeEdge")
      std::tie(l.free_edges, l.non_manifold_edges) = edge_uses(surface);
    lists.push_back(std::move(l));
  }
  defect_list points{"PointFixable", "duplicate vertices", c.get_PointFixable_count(), {}};
  if (points.count > 0) {
    std::vector<int> all(static_cast<std::size_t>(points.count));
    c.get_PointFixable_array(points.count, all.data());
    all.resize(std::min<std::size_t>(all.size(), shown_entries));
    points.first = std::move(all);
  }
  lists.push_back(std::move(points));
  defect_list edges{"Inter_1d", "crossing edges, pairs", c.get_Inter_1d_count(), {}};
  for (int i = 1; i <= edges.count && i <= shown_entries / 2; ++i) {
    int pair[2] = {0, 0};
    c.get_Inter_1d(i, pair);
    edges.first.push_back(pair[0]);
    edges.first.push_back(pair[1]);
  }
  lists.push_back(std::move(edges));
  return lists;
}

std::string list_line(const defect_list& l) {
  std::string entries;
  const bool pairs = std::string(l.name) == "Inter_1d";
  for (std::size_t i = 0; i < l.first.size(); ++i) {
    if (pairs && i % 2 == 1) continue;
    entries += pairs ? fmt::format(" ({},{})", l.first[i], l.first[i + 1])
                     : fmt::format(" {}", l.first[i]);
  }
  const std::size_t shown = pairs ? l.first.size() / 2 : l.first.size();
  return fmt::format("  {:<13} {:>6}  {}{}{}\n", l.name, l.count, l.meaning,
                     entries.empty() ? "" : ":" + entries,
                     static_cast<std::size_t>(l.count) > shown ? " ..." : "");
}

// The count of entries of a list, or of its pairs for the lists of pairs.
int items_of(const defect_list& l) {
  const std::string name = l.name;
  return name == "Overlap" || name == "Inter" || name == "NearTri" ? l.count / 2 : l.count;
}

// What a list means for volume meshing, in words for a count of n.
struct list_words {
  const char* name;
  const char* one;
  const char* many;
  bool blocking;  // a volume mesher refuses the surface while the list is not empty
};
constexpr list_words words[] = {
    {"FreeEdge", "free edge", "free edges", true},
    {"Inter", "crossing pair", "crossing pairs", true},
    {"Overlap", "overlapping pair", "overlapping pairs", true},
    {"SmallTri", "small triangle", "small triangles", true},
    {"PointFixable", "duplicate vertex", "duplicate vertices", true},
    {"Inter_1d", "crossing edge pair", "crossing edge pairs", true},
    {"NearTri", "too near pair", "too near pairs", false},
    {"BadShape", "badly shaped triangle", "badly shaped triangles", false},
};

// "3 free edges, 40 crossing pairs" for the blocking (or the other) lists.
std::string described(const std::vector<defect_list>& lists, bool blocking) {
  std::string text;
  for (const list_words& w : words) {
    if (w.blocking != blocking) continue;
    for (const defect_list& l : lists) {
      if (std::string(l.name) != w.name || l.count == 0) continue;
      const auto add = [&](int n, const char* one, const char* many) {
        if (n > 0) text += fmt::format("{}{} {}", text.empty() ? "" : ", ", n, n == 1 ? one : many);
      };
      if (std::string(l.name) == "FreeEdge") {
        add(l.free_edges, w.one, w.many);
        add(l.non_manifold_edges, "non-manifold edge", "non-manifold edges");
      } else {
        add(items_of(l), w.one, w.many);
      }
    }
  }
  return text;
}

// What keeps a surface from volume meshing, in words: the blocking lists and
// the `twisted` components that cannot be oriented consistently.
std::string blocking_of(const std::vector<defect_list>& lists, int twisted) {
  std::string text = described(lists, true);
  if (twisted > 0)
    text += fmt::format("{}{} {} cannot be oriented consistently", text.empty() ? "" : ", ",
                        twisted, twisted == 1 ? "component" : "components");
  return text;
}

cleaner_handle new_cleaner(Ostrel::mesh& surface, const std::vector<std::string>& params) {
  cleaner_handle op = Ostrel::cleaner::New(surface);
  for (const std::string& text : params) {
    const std::size_t equal = text.find('=');
    if (equal == std::string::npos || equal == 0)
      throw tool_failure(exit_usage, fmt::format("bad parameter '{}': expected NAME=VALUE", text));
    const std::string name = text.substr(0, equal), value = text.substr(equal + 1);
    const engine_failure_scope scope(fmt::format("cleaner: parameter {}={} rejected", name, value),
                                     exit_usage, op->get_message_data());
    op->set_param(name.c_str(), value.c_str());
  }
  return op;
}

// A surface without triangles has nothing to check or repair: saying "no
// defects" about it would pass an empty or edge-only file as a sound surface.
void require_triangles(Ostrel::mesh& surface, const std::string& input) {
  if (surface.get_triangle_count() > 0) return;
  throw tool_failure(exit_unreadable_input,
                     fmt::format("cannot check '{}': the surface has no triangles", input));
}

}  // namespace

namespace {

// The answer to "can this be volume meshed now?": only the lists a volume
// mesher refuses a surface for block it; too near and badly shaped triangles
// are warnings.
struct verdict {
  bool ready = false;
  std::string line;      // the verdict line
  std::string warnings;  // the other lists, in words; empty for none
};

// `twisted` counts the components of the surface that cannot be oriented
// consistently. `after_clean`, when given, is what a clean leaves (with
// `twisted_after` such components): it decides whether the line advises a
// clean or says that one does not help.
verdict verdict_of(const std::vector<defect_list>& found, int twisted,
                   const std::vector<defect_list>* after_clean, int twisted_after) {
  verdict v;
  v.warnings = described(found, false);
  const std::string blocking = blocking_of(found, twisted);
  const std::string left = after_clean == nullptr ? "" : blocking_of(*after_clean, twisted_after);
  v.ready = blocking.empty();
  if (v.ready) {
    v.line = "ready for volume meshing";
  } else if (left.empty()) {
    v.line = fmt::format("not ready: {} (run `ostrel-mesh clean`)", blocking);
  } else {
    v.line = fmt::format("not ready even after clean: {}", left);
  }
  return v;
}

nlohmann::json json_lists(const std::vector<defect_list>& lists) {
  nlohmann::json out = nlohmann::json::object();
  for (const defect_list& l : lists)
    out[l.name] = {{"count", l.count}, {"meaning", l.meaning}, {"first", l.first}};
  return out;
}

int total_of(const std::vector<defect_list>& lists) {
  return std::accumulate(lists.begin(), lists.end(), 0,
                         [](int total, const defect_list& l) { return total + l.count; });
}

// The --json summaries of check and clean (keys in ostrel-mesh(1)).
nlohmann::ordered_json defects_json(const std::vector<defect_list>& lists) {
  nlohmann::ordered_json defects = nlohmann::ordered_json::object();
  for (const defect_list& l : lists) defects[l.name] = l.count;
  return defects;
}

// `twisted` counts the components that cannot be oriented consistently.
void add_verdict(nlohmann::ordered_json& json, const verdict& v, int twisted) {
  json["exit_status"] = v.ready ? exit_done : exit_defects_found;
  json["ready"] = v.ready;
  json["verdict"] = v.line;
  json["warnings"] = v.warnings;
  json["non_orientable_components"] = twisted;
}

void print_check_json(const std::string& input, Ostrel::mesh& surface,
                      const std::vector<defect_list>& lists, int twisted, const verdict& v,
                      const std::vector<defect_list>* after_clean, const OstrelMessageData* sink) {
  nlohmann::ordered_json json = summary_skeleton("check");
  add_verdict(json, v, twisted);
  json["input"] = input;
  json["input_counts"] = {{"vertices", surface.get_vertex_count()},
                          {"triangles", surface.get_triangle_count()}};
  json["messages"] = messages_json(sink);
  json["defects"] = defects_json(lists);
  json["defect_total"] = total_of(lists);
  json["lists"] = json_lists(lists);
  if (after_clean != nullptr) json["after_clean"] = json_lists(*after_clean);
  print_json(json);
}

void print_clean_json(const std::string& input, const std::string& output, int input_vertices,
                      int input_triangles, Ostrel::mesh& result, int left, int twisted,
                      const verdict& v, const OstrelMessageData* sink) {
  nlohmann::ordered_json json = summary_skeleton("clean");
  add_verdict(json, v, twisted);
  json["input"] = input;
  json["output"] = output;
  json["input_counts"] = {{"vertices", input_vertices}, {"triangles", input_triangles}};
  json["counts"] = {{"vertices", result.get_vertex_count()},
                    {"triangles", result.get_triangle_count()}};
  json["messages"] = messages_json(sink);
  json["defect_total"] = left;
  print_json(json);
}

}  // namespace

int run_check(const std::string& input, const std::vector<std::string>& params,
              const run_options& options) {
  const recording record(options.record);
  mesh_handle surface = load_mesh(input);
  throw_if_interrupted();
  require_triangles(*surface, input);
  cleaner_handle op = new_cleaner(*surface, params);
  begin_progress("check");
  {
    const engine_failure_scope scope(fmt::format("check failed on '{}'", input), exit_engine_failed,
                                     op->get_message_data());
    op->check();
  }
  end_progress();
  throw_if_interrupted();
  const std::vector<defect_list> lists = read_lists(*op, *surface);
  const int twisted = non_orientable_components(*surface);
  std::vector<defect_list> after;
  int twisted_after = 0;
  const bool blocked = !blocking_of(lists, twisted).empty();
  if (blocked) {
    // Whether a clean would make the surface ready decides what the verdict advises.
    begin_progress("clean");
    {
      const engine_failure_scope scope(fmt::format("trial clean failed on '{}'", input),
                                       exit_engine_failed, op->get_message_data());
      op->compute_mesh();
    }
    end_progress();
    throw_if_interrupted();
    const mesh_handle trial = op->get_mesh();
    after = read_lists(*op, *trial);
    twisted_after = non_orientable_components(*trial);
  }
  const verdict v = verdict_of(lists, twisted, blocked ? &after : nullptr, twisted_after);
  print_engine_messages(op->get_message_data(), true);
  if (options.json) {
    print_check_json(input, *surface, lists, twisted, v, blocked ? &after : nullptr,
                     op->get_message_data());
    return v.ready ? exit_done : exit_defects_found;
  }
  std::string text = fmt::format("check: {}\n", input);
  for (const defect_list& l : lists) text += list_line(l);
  if (!v.warnings.empty())
    text += fmt::format("  warning: {} (volume meshing accepts these)\n", v.warnings);
  text += fmt::format("  {}\n", v.line);
  std::fputs(text.c_str(), stdout);
  return v.ready ? exit_done : exit_defects_found;
}

int run_clean(const std::string& input, const std::string& output,
              const std::vector<std::string>& params, const run_options& options) {
  check_output_path(output);
  check_output_target(input, output, options.force);
  const recording record(options.record);
  mesh_handle surface = load_mesh(input);
  throw_if_interrupted();
  const int input_vertices = surface->get_vertex_count();
  const int input_triangles = surface->get_triangle_count();
  require_triangles(*surface, input);
  cleaner_handle op = new_cleaner(*surface, params);
  const OstrelMessageData* sink = op->get_message_data();
  begin_progress("clean");
  {
    const engine_failure_scope scope(fmt::format("clean failed on '{}'", input), exit_engine_failed,
                                     sink);
    op->compute_mesh();
  }
  end_progress();
  throw_if_interrupted();
  mesh_handle result = op->get_mesh();
  write_options write;
  write.msh2 = options.msh2;
  write.binary = options.binary;
  write.ascii = options.ascii;
  write_output(*result, output, write);
  const std::vector<defect_list> left = read_lists(*op, *result);
  const int twisted = non_orientable_components(*result);
  const verdict v = verdict_of(left, twisted, &left, twisted);
  print_engine_messages(sink, options.quiet || options.json);
  if (options.json) {
    print_clean_json(input, output, input_vertices, input_triangles, *result, total_of(left),
                     twisted, v, sink);
    return v.ready ? exit_done : exit_defects_found;
  }
  if (!options.quiet) {
    std::printf("clean: %s -> %s\n", input.c_str(), output.c_str());
    std::printf("  input    %d vertices, %d triangles\n", input_vertices, input_triangles);
    std::printf("  result   %d vertices, %d triangles\n", result->get_vertex_count(),
                result->get_triangle_count());
    if (!v.warnings.empty())
      std::printf("  warning: %s (volume meshing accepts these)\n", v.warnings.c_str());
  }
  // What remains is said even when quiet: the exit status alone does not say it.
  if (!v.ready || !options.quiet) std::printf("  %s\n", v.line.c_str());
  return v.ready ? exit_done : exit_defects_found;
}

repaired_surface repair_before_meshing(Ostrel::mesh& surface, const std::string& input,
                                       const run_options& options) {
  repaired_surface repaired;
  repaired.cleaner = new_cleaner(surface, {});
  const OstrelMessageData* sink = repaired.cleaner->get_message_data();
  begin_progress("clean");
  {
    const engine_failure_scope scope(fmt::format("clean failed on '{}'", input), exit_engine_failed,
                                     sink);
    repaired.cleaner->compute_mesh();
  }
  end_progress();
  throw_if_interrupted();
  repaired.mesh = repaired.cleaner->get_mesh();
  // The fix's own summary says what it changed.
  print_engine_messages(sink, options.quiet);
  const std::vector<defect_list> left = read_lists(*repaired.cleaner, *repaired.mesh);
  const int twisted = non_orientable_components(*repaired.mesh);
  if (!options.quiet)
    std::printf("repair: %s\n", verdict_of(left, twisted, &left, twisted).line.c_str());
  return repaired;
}

repaired_surface::~repaired_surface() {
  mesh.reset();  // lent by the cleaner: given back before it goes
  cleaner.reset();
}

}  // namespace ostrel_mesh
