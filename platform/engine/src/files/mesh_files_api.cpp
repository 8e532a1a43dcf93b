// C entry points of the mesh file readers and writers.
#include "files/mesh_files.h"

#include <cstring>
#include <string>

namespace {

using mgs::files::output_file;

// The match is exact and case-sensitive. The length test comes first because text + n - m would
// otherwise point before the start of a text shorter than the suffix; for "a.meshb" n is 7 and m
// is 6, so the comparison starts at index 1.
bool ends_with(const char* text, const char* suffix) {
  const std::size_t n = std::strlen(text);
  const std::size_t m = std::strlen(suffix);
  return n >= m && std::strcmp(text + n - m, suffix) == 0;
}

// Writes through a temporary file renamed onto `path` at the end; any
// failure leaves nothing under `path` and sends one message naming the file
// and the system's reason.
template <class Write>
int write_file(meshgems_mesh_t* mesh, const char* path, const char* function, Write&& write) {
  // Fetched before any check because every failure below is reported through it.
  meshgems_context_t* context = mgs::context_of(mesh);
  if (mgs::enter(function)) return mgs::injected_failure(context, function);
  if (!mgs::has_kind(mesh, mgs::object_kind::mesh)) {
    return mgs::fail(context, mgs::code::bad_handle, function, "null or invalid mesh");
  }
  if (path == nullptr) return mgs::fail(context, mgs::code::bad_argument, function, "null path");
  return mgs::guarded(context, function, [&] {
    try {
      output_file out(path);
      write(*mesh, out);
      // Reached only when write returned without throwing, so a partly written mesh is never
      // finished.
      out.finish();
    } catch (const mgs::files::io_failure& f) {
      // Only io_failure becomes a file error here; any other exception leaves the lambda for
      // guarded.
      return mgs::fail(context, mgs::code::file_error, function,
                       std::string("cannot write ") + path + ": " + f.reason);
    }
    return 0;
  });
}

}  // namespace

extern "C" {

meshgems_mesh_t* meshgems_mesh_new_read_mesh(meshgems_context_t* context, const char* path) {
  static constexpr const char* function = "meshgems_mesh_new_read_mesh";
  if (mgs::enter(function)) return nullptr;
  // Without a valid context there is nowhere to send a message, so null is the only sign of
  // failure.
  if (!mgs::has_kind(context, mgs::object_kind::context)) return nullptr;
  if (path == nullptr) {
    (void)mgs::fail(context, mgs::code::bad_argument, function, "null path");
    return nullptr;
  }
  return mgs::guarded_create<meshgems_mesh_t>(
      context, function, [&] { return mgs::files::read_medit(context, path, function); });
}

int meshgems_mesh_write_mesh(meshgems_mesh_t* mesh, const char* path) {
  return write_file(mesh, path, "meshgems_mesh_write_mesh",
                    [&](const meshgems_mesh_t& m, output_file& out) {
                      // Only the suffix picks the format: "a.meshb" goes out as binary, "a.mesh",
                      // "a.MESHB" or a bare "a" as ASCII. The path is not null here, since
                      // write_file rejects that before calling this lambda.
                      if (ends_with(path, ".meshb")) {
                        mgs::files::write_medit_binary(m, out);
                      } else {
                        mgs::files::write_medit_ascii(m, out);
                      }
                    });
}

int meshgems_mesh_write_bdf(meshgems_mesh_t* mesh, const char* path) {
  // The path's extension plays no part in the format here.
  return write_file(mesh, path, "meshgems_mesh_write_bdf", mgs::files::write_bdf);
}

int meshgems_mesh_write_msh2(meshgems_mesh_t* mesh, const char* path) {
  return write_file(mesh, path, "meshgems_mesh_write_msh2", mgs::files::write_msh2);
}

}  // extern "C"
