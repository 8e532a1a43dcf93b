// The cleaner as the volume commands use it: a surface repaired before it is
// meshed.
#ifndef OSTREL_MESH_CLEANING_H
#define OSTREL_MESH_CLEANING_H

#include <ostrel/cleaner.h>
#include <ostrel/mesh.h>

#include <string>

#include "commands.h"
#include "mesh_files.h"

namespace ostrel_mesh {

using cleaner_handle = Ostrel::uptr<Ostrel::cleaner, Ostrel::default_dtor<Ostrel::cleaner>>;

// A repaired surface with the cleaner that lends it.
struct repaired_surface {
  cleaner_handle cleaner;
  mesh_handle mesh;  // lent by cleaner
  repaired_surface() = default;
  repaired_surface(repaired_surface&&) = default;
  repaired_surface& operator=(repaired_surface&&) = default;
  ~repaired_surface();
};

// Cleans `surface` with the cleaner's default parameters and prints the fix's
// summary and the verdict on the result (unless quiet). Throws tool_failure
// when the cleaner fails or the run is interrupted.
repaired_surface repair_before_meshing(Ostrel::mesh& surface, const std::string& input,
                                       const run_options& options);

}  // namespace ostrel_mesh

#endif
