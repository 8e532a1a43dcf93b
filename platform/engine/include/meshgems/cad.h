/* CAD descriptions, the input of CAD surface meshing. */
#ifndef MESHGEMS_CAD_H
#define MESHGEMS_CAD_H

#include "context.h"
#include "mesh.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct meshgems_cad_t_ meshgems_cad_t;

/* A CAD description belongs to its context and is freed with it. */
MESHGEMS_API meshgems_cad_t* meshgems_cad_new(meshgems_context_t* context);
MESHGEMS_API void meshgems_cad_delete(meshgems_cad_t* cad);

#ifdef __cplusplus
}
#endif

#endif
