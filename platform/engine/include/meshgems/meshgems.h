/* Common types and status convention of the meshing engine's C interface.
 * Statuses are ints: negative is failure, zero or positive is success.
 * Entity, vertex and data indices are numbered from 1. */
#ifndef MESHGEMS_MESHGEMS_H
#define MESHGEMS_MESHGEMS_H

#define MESHGEMS_STATUS_OK 0
#define MESHGEMS_STATUS_ERROR (-1)

#include "context.h"
#include "export.h"
#include "mesh.h"

#endif
