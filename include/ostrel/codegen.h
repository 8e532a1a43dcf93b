// The switch of the replay-program recorder.
#ifndef OSTREL_CODEGEN_H
#define OSTREL_CODEGEN_H

#include "ostrel/export.h"

/// Starts or stops recording every observed engine call as a statement of a
/// replay program. With `on` true, the installed observer (of any class) is
/// deleted and a recorder writing to `path` (created or truncated) is
/// installed; with `on` false, the installed observer is deleted and none is
/// left (`path` is not used). A recording is complete once it is stopped,
/// replaced or the library is unloaded.
/// Throws std::logic_error "Error 0", after the throw hook has been given a
/// text naming the path and the system's reason, when the file cannot be
/// opened; allocation failures propagate too. Basic guarantee: on a throw the
/// previous observer has been deleted (completing its recording) and none is
/// installed. `path` must be a non-null text when `on` is true. Call it while
/// no engine work runs; the recorder writes from the thread that makes the
/// engine calls and takes no lock.
OSTREL_API void ActivateCodeGeneration(bool on, const char* path);

#endif
