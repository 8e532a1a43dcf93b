// OSTREL_API marks what the library exports; everything else is hidden.
#ifndef OSTREL_EXPORT_H
#define OSTREL_EXPORT_H

#if defined(__GNUC__)
#define OSTREL_API __attribute__((visibility("default")))
#else
#define OSTREL_API
#endif

#endif
