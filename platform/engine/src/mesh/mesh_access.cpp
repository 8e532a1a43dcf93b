// Failure reports of the mesh functions.
#include "mesh/mesh_access.h"

#include <string>

namespace mgs {

// Turns failed checks into a status and a message on the mesh's context. The mesh functions call
// mesh_entry first; the other reporters read mesh->context directly, so they need a handle that
// has already passed it. Building a message can throw while these functions are noexcept, so each
// composes its text inside a try block and falls back to a fixed text or the bare status code.
int mesh_entry(const meshgems_mesh_t_* mesh, const char* function) noexcept {
  if (enter(function)) return injected_failure(context_of(mesh), function);
  if (has_kind(mesh, object_kind::mesh)) return 0;
  // A wrong kind of handle may still lead to a context (a context or a
  // session passed as a mesh): the caller hears about the mistake there.
  return fail(context_of(mesh), code::bad_handle, function,
              mesh == nullptr ? "the mesh is NULL" : "the handle is not a mesh");
}

int index_error(const meshgems_mesh_t_* mesh, const char* function, const entity_name& what,
                int index, int count) noexcept {
  try {
    std::string text = std::string(what.one) + " " + std::to_string(index) + " is out of range";
    // With a count of 0 there is no range to print: triangle 5 then reads "triangle 5 is out of
    // range: the mesh has no triangles" instead of "1..0".
    if (count > 0) {
      text += " 1.." + std::to_string(count);
    } else {
      text += ": the mesh has no " + std::string(what.many);
    }
    return fail(mesh->context, code::bad_index, function, text);
  } catch (...) {
    return fail(mesh->context, code::bad_index, function, "index out of range");
  }
}

int position_error(const meshgems_mesh_t_* mesh, const char* function, int position,
                   int positions) noexcept {
  try {
    return fail(mesh->context, code::bad_index, function,
                "vertex position " + std::to_string(position) + " is out of range 1.." +
                    std::to_string(positions));
  } catch (...) {
    // The fallback drops the numbers but keeps the status, so the caller sees the same code either
    // way.
    return fail(mesh->context, code::bad_index, function, "vertex position out of range");
  }
}

int null_argument(const meshgems_mesh_t_* mesh, const char* function,
                  const char* argument) noexcept {
  try {
    return fail(mesh->context, code::bad_argument, function, std::string(argument) + " is NULL");
  } catch (...) {
    return fail(mesh->context, code::bad_argument, function, "NULL argument");
  }
}

int bad_argument(const meshgems_mesh_t_* mesh, const char* function, const char* reason) noexcept {
  try {
    return fail(mesh->context, code::bad_argument, function, reason);
  } catch (...) {
    // The reason was already a finished text, so nothing simpler is left to report; only the
    // status goes back.
    return code::bad_argument;
  }
}

int inconsistent(const meshgems_mesh_t_* mesh, const char* function) noexcept {
  try {
    // The internal code sets this apart from a caller's mistake: index and pointer were accepted
    // before the array turned out too short.
    return fail(mesh->context, code::internal, function,
                "the mesh store is inconsistent: an array is shorter than its count");
  } catch (...) {
    return code::internal;
  }
}

}  // namespace mgs
