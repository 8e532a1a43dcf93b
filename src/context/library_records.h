// Records the library itself adds to a sink, for engine failures that happen
// while engine data is built: those calls are not checked (nothing is thrown
// there), so without a record the failure would vanish and only surface as an
// unexplained status later.
#ifndef OSTREL_SRC_CONTEXT_LIBRARY_RECORDS_H
#define OSTREL_SRC_CONTEXT_LIBRARY_RECORDS_H

#include <string>

struct OstrelMessageData;

namespace Ostrel {

// Appends a record with `code` (the engine's failing status, or -1 when the
// engine gave none), `description` and the sender "Ostrel". May throw
// std::bad_alloc.
void add_library_record(OstrelMessageData& sink, int code, std::string description);

}  // namespace Ostrel

#endif
