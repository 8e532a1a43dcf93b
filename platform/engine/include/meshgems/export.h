/* Marks the functions of the engine's C interface: the engine libraries
 * export these and nothing else. Every API header includes this one, which
 * includes nothing, so that it can be first in any order of inclusion. */
#ifndef MESHGEMS_EXPORT_H
#define MESHGEMS_EXPORT_H

#if defined(__GNUC__) || defined(__clang__)
#define MESHGEMS_API __attribute__((visibility("default")))
#else
#define MESHGEMS_API
#endif

#endif
