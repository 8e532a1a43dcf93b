// Marks the engine's internal C++ functions that one engine library calls in
// another (the mesher libraries call into the core). The engine libraries are
// built to show only their C functions; a function marked MGS_INTERNAL stays
// reachable from the other engine libraries, and nothing else does. Hosts
// never see these functions: they are declared only in headers under src/.
#ifndef MGS_CORE_INTERNAL_API_H
#define MGS_CORE_INTERNAL_API_H

#define MGS_INTERNAL __attribute__((visibility("default")))

#endif
