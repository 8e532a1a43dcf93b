// Everything the library exports, in one include.
#ifndef OSTREL_OSTREL_H
#define OSTREL_OSTREL_H

#include "ostrel/adapt.h"
#include "ostrel/cadsurf.h"
#include "ostrel/callbacks.h"
#include "ostrel/cleaner.h"
#include "ostrel/codegen.h"
#include "ostrel/export.h"
#include "ostrel/hexa.h"
#include "ostrel/hybrid.h"
#include "ostrel/mesh.h"
#include "ostrel/message_data.h"
#include "ostrel/observer.h"
#include "ostrel/operator.h"
#include "ostrel/sizemap.h"
#include "ostrel/surfopt.h"
#include "ostrel/tetra.h"
#include "ostrel/tetra_hpc.h"
#include "ostrel/uptr.h"

#endif
