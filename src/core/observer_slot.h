// The process-wide installed observer, read directly on the library's hot
// paths (one pointer read) instead of through observer::get.
#ifndef OSTREL_SRC_CORE_OBSERVER_SLOT_H
#define OSTREL_SRC_CORE_OBSERVER_SLOT_H

namespace Ostrel {

class observer;

// Null at load; changed only by observer::set.
extern observer* installed_observer;

}  // namespace Ostrel

#endif
