/* Engine contexts and the messages sent on them.
 * A context owns every object created on it (meshes, CAD objects, sessions):
 * deleting the context frees them all. */
#ifndef MESHGEMS_CONTEXT_H
#define MESHGEMS_CONTEXT_H

#include "export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int meshgems_status_t;
typedef int meshgems_integer;
typedef double meshgems_real;

typedef struct meshgems_context_t_ meshgems_context_t;
typedef struct meshgems_message_t_ meshgems_message_t;

/* Called for every message sent on a context; the message is valid only
 * during the call. */
typedef int (*meshgems_message_callback_t)(meshgems_message_t* message, void* user_data);
/* Called when a running computation polls for a stop request: store nonzero
 * in *interrupt_status to ask for a stop. */
typedef int (*meshgems_interrupt_callback_t)(int* interrupt_status, void* user_data);

/* Returns a new context, or NULL on failure. */
MESHGEMS_API meshgems_context_t* meshgems_context_new(void);
/* Deletes the context and every object that still belongs to it. NULL is ignored. */
MESHGEMS_API void meshgems_context_delete(meshgems_context_t* context);

MESHGEMS_API int meshgems_context_set_message_callback(meshgems_context_t* context,
                                                       meshgems_message_callback_t callback,
                                                       void* user_data);
MESHGEMS_API int meshgems_context_set_interrupt_callback(meshgems_context_t* context,
                                                         meshgems_interrupt_callback_t callback,
                                                         void* user_data);

/* Message accessors. Texts stay owned by the message. Data items are
 * numbered from 1; get_*_data copies items first..last (inclusive) into data. */
MESHGEMS_API int meshgems_message_get_code(meshgems_message_t* message, int* code);
MESHGEMS_API int meshgems_message_get_description(meshgems_message_t* message,
                                                  const char** description);
MESHGEMS_API int meshgems_message_get_sender(meshgems_message_t* message, const char** sender);
MESHGEMS_API int meshgems_message_get_integer_data_count(meshgems_message_t* message, int* count);
MESHGEMS_API int meshgems_message_get_integer_data(meshgems_message_t* message, int first, int last,
                                                   int* data);
MESHGEMS_API int meshgems_message_get_real_data_count(meshgems_message_t* message, int* count);
MESHGEMS_API int meshgems_message_get_real_data(meshgems_message_t* message, int first, int last,
                                                double* data);

#ifdef __cplusplus
}
#endif

#endif
