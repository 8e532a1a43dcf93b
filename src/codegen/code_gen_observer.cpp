/*
 * Turns the library's engine-call notifications into the text of a compilable replay program. The
 * constructor fills the name table with the engine functions and writes the preamble;
 * notifications then look up names for the addresses they carry and append statements in arrival
 * order; the destructor closes main and the file. Calls of general shape go to the VariableInfo
 * found for the function, while mesh counts, tags and data are put together here in one reused
 * buffer. Names come from a table and a running counter, so a lookup skipped or moved changes the
 * text that follows.
 */
#include "codegen/code_gen_observer.h"

#include "codegen/c_literal.h"
#include "codegen/engine_catalogue.h"
#include "codegen/name_rules.h"
#include "ostrel/callbacks.h"
#include "ostrel_engine_functions.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>

namespace Ostrel {

namespace {

#define OSTREL_PREAMBLE_INCLUDE(header) "#include \"" #header ".h\"\n"
// ostrel_session.h stands before the extern "C" block because it defines templates, which cannot
// have C linkage.
const char preamble[] =
    "#include \"ostrel_session.h\"\n"
    "extern \"C\"\n"
    "{\n" OSTREL_REPLAY_PREAMBLE_HEADERS(OSTREL_PREAMBLE_INCLUDE) "}\n"
    "\n"
    "int main(int argc, char const* argv)\n"
    "{\n"
    "\tostrel_session_start();\n";

#undef OSTREL_PREAMBLE_INCLUDE

// The return is reached only when no replayed engine call failed: ostrel_session_end exits with
// status 1 otherwise.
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

// Appends the decimal form of n, as "%d" writes it.
void append_int(std::string& out, int n) {
  // The longest int, -2147483648, takes 11 characters. to_chars writes no terminator, so the end
  // pointer bounds the append.
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

// Appends "\tf(m,n": the opening of a call on a mesh with a number.
void append_call_opening(std::string& out, const std::string& f, const std::string& m, int n) {
  out += '\t';
  out += f;
  out += '(';
  out += m;
  out += ',';
  append_int(out, n);
}

}  // namespace

// An unknown address is named through name_of, which must leave an entry in the table, since the
// second find is not checked. The reference is to a name held behind the entry's pointer, not in
// the table slot, so a caller's function name stays valid while the mesh lookup after it adds an
// entry.
const std::string& CodeGenObserver::name_ref(void* address, const char* default_prefix) {
  static const std::string null_name = "NULL";
  if (address == nullptr) return null_name;
  auto found = variables_.find(address);
  if (found == variables_.end()) {
    (void)name_of(address, variables_, default_prefix);
    found = variables_.find(address);
  }
  return found->second->name;
}

void CodeGenObserver::write_statements() {
  (void)std::fwrite(statements_.data(), 1, statements_.size(), file_);
  statements_.clear();
}

CodeGenObserver::CodeGenObserver(const char* path) : path_(checked_path(path)) {
  // The counter is not a field of this object; restarting it makes numbering independent of any
  // earlier recording.
  reset_name_counter();
  // Held until the preamble is written: a throw on the way closes it.
  std::unique_ptr<std::FILE, file_closer> file(std::fopen(path, "wt"));
  if (!file) {
    const int reason = errno;  // before anything else can change it
    std::string text =
        "cannot open the replay program file \"" + path_ + "\": " + std::strerror(reason);
    callbacks::throw_for_reason(callbacks::generic_failure, text.data());
  }
  // Recordings run to hundreds of megabytes: fewer, larger writes.
  (void)std::setvbuf(file.get(), nullptr, _IOFBF, 1 << 16);
  register_engine_functions(variables_);
  std::fputs(preamble, file.get());
  // Ownership passes to the destructor only here, as the last step: a constructor that throws
  // never gets its destructor run.
  file_ = file.release();
}

CodeGenObserver::~CodeGenObserver() {
  std::fputs(epilogue, file_);
  // Write errors go unreported: a destructor has no one to tell.
  (void)std::fclose(file_);
}

// call[0] is the function's address and selects the writer; at() throws on an empty call.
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

// The observed value is dropped: the program declares a counter at 0 and makes the query itself.
// The counter's name is built from the mesh's name and the counted kind.
void CodeGenObserver::observe_mgi(int, void* function, void* mesh) {
  if (!enabled_) return;
  const std::string& f = name_ref(function, "unknown_get_count");
  const std::string& m = name_ref(mesh, "m");
  const std::string v = new_name(m + "_" + std::string(counted_kind_of(f)) + "_count");
  std::string& out = statements_;
  out += "\tint ";
  out += v;
  out += "=0;\n\t";
  out += f;
  out += '(';
  out += m;
  out += ",&";
  out += v;
  out += ");\n";
  write_statements();
}

void CodeGenObserver::observation_on(bool on) { enabled_ = on; }

void CodeGenObserver::observe_modeler_specific(
    const char* text, const std::vector<std::pair<void*, std::string>>& names) {
  if (!enabled_) return;
  // The host's own statements, written as they come: running them is the point.
  std::fputs(text, file_);
  // A known address keeps its first name, whatever name the host gives it now.
  for (const auto& [address, name] : names) {
    variables_.try_emplace(address, make_variable_info(name));
  }
}

void CodeGenObserver::observe_set_count(void* function, meshgems_mesh_t_* mesh, int count) {
  if (!enabled_) return;
  const std::string& f = name_ref(function, "unknown_fn");
  const std::string& m = name_ref(mesh, "unknown_mesh");
  std::string& out = statements_;
  append_call_opening(out, f, m, count);
  out += ");\n";
  write_statements();
}

// With number 5, tag 3 and index 2 on mesh m, mesh_set_edge_tag gives "int tag5 = 3;" and then
// "mesh_set_edge_tag(m,2,&tag5);".
void CodeGenObserver::observe_set_tag(void* function, meshgems_mesh_t_* mesh, int index, int tag) {
  if (!enabled_) return;
  const std::string& f = name_ref(function, "unknown_fn");
  const std::string& m = name_ref(mesh, "unknown_mesh");
  const int t = next_name_number();
  std::string& out = statements_;
  out += "\tint tag";
  append_int(out, t);
  out += " = ";
  append_int(out, tag);
  out += ";\n";
  append_call_opening(out, f, m, index);
  out += ",&tag";
  append_int(out, t);
  out += ");\n";
  write_statements();
}

// The function's name alone decides how data is read: three doubles for coordinates, otherwise
// 32-bit integers, two for an edge, three for a triangle. data must point to at least that many.
// Triangle 2 with vertices 4, 5, 6 and number 7 gives "int v7[3]={4,5, 6};" and then the call with
// (m,2,v7).
void CodeGenObserver::observe_set_data(void* function, meshgems_mesh_t_* mesh, int index,
                                       void* data) {
  if (!enabled_) return;
  const std::string& f = name_ref(function, "unknown_fn");
  const std::string& m = name_ref(mesh, "unknown_mesh");
  const set_data_layout layout = set_data_layout_of(f);
  if (layout == set_data_layout::none) return;
  std::string& out = statements_;
  const char* array = "v";
  int name = 0;
  if (layout == set_data_layout::coordinates) {
    const auto* const xyz = static_cast<const double*>(data);
    array = "pos";
    name = next_name_number();
    out += "\tdouble pos";
    append_int(out, name);
    out += "[3]={";
    append_c_double(out, xyz[0]);
    out += ',';
    append_c_double(out, xyz[1]);
    out += ',';
    append_c_double(out, xyz[2]);
    out += "};\n";
  } else {
    // A vertex setter takes its name even when it writes nothing.
    name = next_name_number();
    const auto* const ints = static_cast<const std::int32_t*>(data);
    int n = 0;
    if (layout == set_data_layout::edge_vertices) {
      n = 2;
    } else if (layout == set_data_layout::triangle_vertices) {
      n = 3;
    } else if (layout == set_data_layout::element_vertices) {
      n = element_vertex_count_of(f);
    } else {
      // Nothing has been appended yet, so the buffer stays empty for the next notification.
      return;
    }
    out += "\tint v";
    append_int(out, name);
    out += '[';
    append_int(out, n);
    out += "]={";
    for (int j = 0; j < n; ++j) {
      // The triangle's third index has stood after ", " since the first recordings.
      if (j > 0) out += layout == set_data_layout::triangle_vertices && j == 2 ? ", " : ",";
      append_int(out, ints[j]);
    }
    out += "};\n";
  }
  append_call_opening(out, f, m, index);
  out += ',';
  out += array;
  append_int(out, name);
  out += ");\n";
  write_statements();
}

}  // namespace Ostrel
