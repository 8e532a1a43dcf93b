/* The parameter tables of the meshers, for tools that list what each mesher
 * accepts. Mesher names: "adapt", "surfopt", "tetra", "tetra_hpc", "hexa",
 * "hybrid", "cleaner", "cadsurf". */
#ifndef MESHGEMS_PARAMETERS_H
#define MESHGEMS_PARAMETERS_H

#include <meshgems/export.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Number of parameters the mesher declares, or a negative status for an
 * unknown mesher. */
MESHGEMS_API int meshgems_parameters_count(const char* mesher);
/* Describes parameter index (1-based) of the mesher. Every text stays owned
 * by the engine; type is "int", "real", "bool", "choice" or "text"; range is
 * "min..max" for numbers, the choices separated by "|" for a choice, or "". */
MESHGEMS_API int meshgems_parameters_describe(const char* mesher, int index, const char** name,
                                              const char** type, const char** default_value,
                                              const char** range, const char** help);

#ifdef __cplusplus
}
#endif

#endif
