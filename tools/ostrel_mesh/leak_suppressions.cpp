// Read by LeakSanitizer in sanitizer builds; an unused function otherwise.
//
// Gmsh's .msh readers lose what they had allocated when a file ends early or
// is malformed (the error path returns without freeing it). Those bytes are
// Gmsh's, allocated and lost inside its reader, and a truncated input is an
// expected case for this program: only leaks with the reader on their stack
// are ignored.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:GModel::_readMSH\n";
}
