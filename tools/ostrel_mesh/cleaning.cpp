// The check and clean commands: the surface cleaner's defect lists, and its
// repair written to a file.
#include "commands.h"

#include <ostrel/cleaner.h>
#include <ostrel/message_data.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "json_summary.h"
#include "mesh_files.h"
#include "output_file.h"
#include "recording.h"
#include "run_feedback.h"
#include "tool_failure.h"

namespace ostrel_mesh {

namespace {

using cleaner_handle = Ostrel::uptr<Ostrel::cleaner, Ostrel::default_dtor<Ostrel::cleaner>>;

// How many entries of each list are printed.
constexpr int shown_entries = 10;

struct defect_list {
  const char* name;
  const char* meaning;
  int count;
  std::vector<int> first;  // the first entries, two per Inter_1d pair
};

std::vector<defect_list> read_lists(Ostrel::cleaner& c) {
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
      {"FreeEdge", "triangles with a free edge, once per edge",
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

int total_of(const std::vector<defect_list>& lists) {
  return std::accumulate(lists.begin(), lists.end(), 0,
                         [](int total, const defect_list& l) { return total + l.count; });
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

// The --json summaries of check and clean (keys in ostrel-mesh(1)).
nlohmann::ordered_json defects_json(const std::vector<defect_list>& lists) {
  nlohmann::ordered_json defects = nlohmann::ordered_json::object();
  for (const defect_list& l : lists) defects[l.name] = l.count;
  return defects;
}

void print_check_json(const std::string& input, Ostrel::mesh& surface,
                      const std::vector<defect_list>& lists, int total,
                      const OstrelMessageData* sink) {
  nlohmann::ordered_json json = summary_skeleton("check");
  json["exit_status"] = total == 0 ? exit_done : exit_defects_found;
  json["input"] = input;
  json["input_counts"] = {{"vertices", surface.get_vertex_count()},
                          {"triangles", surface.get_triangle_count()}};
  json["messages"] = messages_json(sink);
  json["defects"] = defects_json(lists);
  json["defect_total"] = total;
  print_json(json);
}

void print_clean_json(const std::string& input, const std::string& output, int input_vertices,
                      int input_triangles, Ostrel::mesh& result, int left,
                      const OstrelMessageData* sink) {
  nlohmann::ordered_json json = summary_skeleton("clean");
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
  const std::vector<defect_list> lists = read_lists(*op);
  print_engine_messages(op->get_message_data(), true);
  const int total = total_of(lists);
  if (options.json) {
    print_check_json(input, *surface, lists, total, op->get_message_data());
    return total == 0 ? exit_done : exit_defects_found;
  }
  std::string text = fmt::format("check: {}\n", input);
  for (const defect_list& l : lists) text += list_line(l);
  text += total == 0 ? "  no defects found\n" : fmt::format("  {} defect entries\n", total);
  std::fputs(text.c_str(), stdout);
  return total == 0 ? exit_done : exit_defects_found;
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
  print_engine_messages(sink, options.quiet || options.json);
  if (options.json) {
    print_clean_json(input, output, input_vertices, input_triangles, *result,
                     total_of(read_lists(*op)), sink);
  } else if (!options.quiet) {
    std::printf("clean: %s -> %s\n", input.c_str(), output.c_str());
    std::printf("  input    %d vertices, %d triangles\n", input_vertices, input_triangles);
    std::printf("  result   %d vertices, %d triangles\n", result->get_vertex_count(),
                result->get_triangle_count());
    std::printf("  left     %d defect entries (see: ostrel-mesh check)\n",
                total_of(read_lists(*op)));
  }
  return exit_done;
}

}  // namespace ostrel_mesh
