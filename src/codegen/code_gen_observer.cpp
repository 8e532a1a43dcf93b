#include "codegen/code_gen_observer.h"

#include "codegen/c_literal.h"
#include "codegen/engine_catalogue.h"
#include "codegen/name_rules.h"
#include "ostrel/callbacks.h"
#include "ostrel_engine_functions.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

namespace Ostrel {

namespace {

#define OSTREL_PREAMBLE_INCLUDE(header) "#include \"" #header ".h\"\n"
const char preamble[] =
    "#include \"ostrel_session.h\"\n"
    "extern \"C\"\n"
    "{\n" OSTREL_REPLAY_PREAMBLE_HEADERS(OSTREL_PREAMBLE_INCLUDE) "}\n"
    "\n"
    "int main(int argc, char const* argv)\n"
    "{\n"
    "\tostrel_session_start();\n";

#undef OSTREL_PREAMBLE_INCLUDE

const char epilogue[] = "\tostrel_session_end();\n\treturn 0;\n}\n";

struct file_closer {
  void operator()(std::FILE* file) const noexcept { (void)std::fclose(file); }
};

// A null path is refused through the library's failure path, before
// anything is built from it.
const char* checked_path(const char* path) {
  if (path == nullptr) {
    static char text[] = "no path given for the replay program";
    callbacks::throw_for_reason(callbacks::generic_failure, text);
  }
  return path;
}

}  // namespace

CodeGenObserver::CodeGenObserver(const char* path) : path_(checked_path(path)) {
  reset_name_counter();
  // Held until the preamble is written: a throw on the way closes it.
  std::unique_ptr<std::FILE, file_closer> file(std::fopen(path, "wt"));
  if (!file) {
    const int reason = errno;  // before anything else can change it
    std::string text =
        "cannot open the replay program file \"" + path_ + "\": " + std::strerror(reason);
    callbacks::throw_for_reason(callbacks::generic_failure, text.data());
  }
  register_engine_functions(variables_);
  std::fputs(preamble, file.get());
  file_ = file.release();
}

CodeGenObserver::~CodeGenObserver() {
  std::fputs(epilogue, file_);
  // Write errors go unreported: a destructor has no one to tell.
  (void)std::fclose(file_);
}

void CodeGenObserver::observe(void* result, const std::vector<void*>& call) {
  if (!enabled_) return;
  VariableInfo& info = function_info(call.at(0), variables_);
  info.write_call_with_result(file_, result, call, variables_);
}

void CodeGenObserver::observe(int result, const std::vector<void*>& call) {
  if (!enabled_) return;
  VariableInfo& info = function_info(call.at(0), variables_);
  info.write_call(file_, result, call, variables_);
}

void CodeGenObserver::observe_mgi(int, void* function, void* mesh) {
  if (!enabled_) return;
  const std::string f = name_of(function, variables_, "unknown_get_count");
  const std::string m = name_of(mesh, variables_, "m");
  const std::string v = new_name(m + "_" + std::string(counted_kind_of(f)) + "_count");
  std::fprintf(file_, "\tint %s=0;\n", v.c_str());
  std::fprintf(file_, "\t%s(%s,&%s);\n", f.c_str(), m.c_str(), v.c_str());
}

void CodeGenObserver::observation_on(bool on) { enabled_ = on; }

void CodeGenObserver::observe_modeler_specific(
    const char* text, const std::vector<std::pair<void*, std::string>>& names) {
  if (!enabled_) return;
  // The host's own statements, written as they come: running them is the point.
  std::fputs(text, file_);
  for (const auto& [address, name] : names) {
    variables_.try_emplace(address, make_variable_info(name));
  }
}

void CodeGenObserver::observe_set_count(void* function, meshgems_mesh_t_* mesh, int count) {
  if (!enabled_) return;
  const std::string f = name_of(function, variables_, "unknown_fn");
  const std::string m = name_of(mesh, variables_, "unknown_mesh");
  std::fprintf(file_, "\t%s(%s,%d);\n", f.c_str(), m.c_str(), count);
}

void CodeGenObserver::observe_set_tag(void* function, meshgems_mesh_t_* mesh, int index, int tag) {
  if (!enabled_) return;
  const std::string f = name_of(function, variables_, "unknown_fn");
  const std::string m = name_of(mesh, variables_, "unknown_mesh");
  const std::string t = new_name("tag");
  std::fprintf(file_, "\tint %s = %d;\n", t.c_str(), tag);
  std::fprintf(file_, "\t%s(%s,%d,&%s);\n", f.c_str(), m.c_str(), index, t.c_str());
}

void CodeGenObserver::observe_set_data(void* function, meshgems_mesh_t_* mesh, int index,
                                       void* data) {
  if (!enabled_) return;
  const std::string f = name_of(function, variables_, "unknown_fn");
  const std::string m = name_of(mesh, variables_, "unknown_mesh");
  const set_data_layout layout = set_data_layout_of(f);
  if (layout == set_data_layout::none) return;
  if (layout == set_data_layout::coordinates) {
    const auto* const xyz = static_cast<const double*>(data);
    const std::string p = new_name("pos");
    std::fprintf(file_, "\tdouble %s[3]={%s,%s,%s};\n", p.c_str(), c_double(xyz[0]).c_str(),
                 c_double(xyz[1]).c_str(), c_double(xyz[2]).c_str());
    std::fprintf(file_, "\t%s(%s,%d,%s);\n", f.c_str(), m.c_str(), index, p.c_str());
    return;
  }
  // A vertex setter takes its name even when it writes nothing.
  const std::string v = new_name("v");
  const auto* const ints = static_cast<const std::int32_t*>(data);
  if (layout == set_data_layout::edge_vertices) {
    std::fprintf(file_, "\tint %s[2]={%d,%d};\n", v.c_str(), ints[0], ints[1]);
  } else if (layout == set_data_layout::triangle_vertices) {
    std::fprintf(file_, "\tint %s[3]={%d,%d, %d};\n", v.c_str(), ints[0], ints[1], ints[2]);
  } else if (layout == set_data_layout::element_vertices) {
    const int n = element_vertex_count_of(f);
    std::fprintf(file_, "\tint %s[%d]={", v.c_str(), n);
    for (int j = 0; j < n; ++j) std::fprintf(file_, j == 0 ? "%d" : ",%d", ints[j]);
    std::fputs("};\n", file_);
  } else {
    return;
  }
  std::fprintf(file_, "\t%s(%s,%d,%s);\n", f.c_str(), m.c_str(), index, v.c_str());
}

}  // namespace Ostrel
