/* Test control of the substitute engine: fault injection, call and object
 * counters, and direct delivery of messages and interrupt polls. For tests
 * and tools only. */
#ifndef MESHGEMS_ENGINE_CONTROL_H
#define MESHGEMS_ENGINE_CONTROL_H

#include <meshgems/export.h>

#ifdef __cplusplus
extern "C" {
#endif

struct meshgems_context_t_;

/* The next `count` calls of that engine function (full C name) fail: status
 * functions return a negative status (posting an error message where they
 * have a context), creators return NULL; 0 cancels; negative for an unknown
 * name. */
MESHGEMS_API int ostrel_engine_fail_next(const char* function_name, int count);
/* Cancels injected failures and zeroes call counters. */
MESHGEMS_API void ostrel_engine_reset(void);
/* Calls since start or last reset; -1 if unknown. */
MESHGEMS_API long ostrel_engine_call_count(const char* function_name);
/* Live objects: "context", "mesh", "cad", "session", "sizemap", "message";
 * -1 if unknown kind. */
MESHGEMS_API long ostrel_engine_live_count(const char* kind);
/* Delivers now through the context's message callback; its result, or
 * negative if none. */
MESHGEMS_API int ostrel_engine_send_message(struct meshgems_context_t_* context, int code,
                                            const char* description, const char* sender,
                                            int real_count, const double* reals, int integer_count,
                                            const int* integers);
/* Polls the interrupt callback now; its result, or negative if none. */
MESHGEMS_API int ostrel_engine_poll_interrupt(struct meshgems_context_t_* context, int* answer);
/* The next run of that worker program (e.g. "tetgen-worker") dies of the
 * signal, raised in the worker right after it has read its job; 0 cancels.
 * 0, or negative for a null name or a signal out of range. */
MESHGEMS_API int ostrel_engine_worker_fault(const char* program, int signal);

#ifdef __cplusplus
}
#endif

#endif
