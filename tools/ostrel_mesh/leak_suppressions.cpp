// Read by LeakSanitizer in sanitizer builds; an unused function otherwise.
//
// OpenCASCADE's file readers (cad_import.cpp) set up process-wide sessions
// on first use (the STEP and IGES controllers, their editors and message
// tables) and never free them; their blocks come from OpenCASCADE's own
// allocator in libTKernel, whose stacks LeakSanitizer cannot unwind further.
// Blocks allocated through that allocator are ignored: the tool holds its
// OpenCASCADE objects by value or by OpenCASCADE handle and frees none of
// them by hand. The document framework that reads STEP names and colours
// (step_names.cpp) keeps its table of presentation drivers for the
// process, allocated with plain new in TPrsStd_DriverTable::Get.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:IFSelect_Editor\n"
         "leak:Standard_MMgrRaw\n"
         "leak:TPrsStd_DriverTable\n";
}
