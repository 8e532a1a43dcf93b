// The fixed names under which the replay program calls the engine functions
// the library reports.
#ifndef OSTREL_SRC_CODEGEN_ENGINE_CATALOGUE_H
#define OSTREL_SRC_CODEGEN_ENGINE_CATALOGUE_H

#include "codegen/variable_info.h"

namespace Ostrel {

// Registers every catalogued engine function (and the library's two deletion
// wrappers) under its address, as the library's own calls see it. Uses no
// numbered name.
void register_engine_functions(variable_table& variables);

}  // namespace Ostrel

#endif
