/* The host modelling kernel's memory manager: started once when a library
 * that needs it is loaded, stopped once when it is unloaded. */
#ifndef HOST_RUNTIME_MMGR_H
#define HOST_RUNTIME_MMGR_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define HOST_RUNTIME_API __attribute__((visibility("default")))
#else
#define HOST_RUNTIME_API
#endif

HOST_RUNTIME_API void initialize_mmgr_system(void);
HOST_RUNTIME_API void terminate_mmgr_system(void);

#ifdef __cplusplus
}
#endif

#endif
