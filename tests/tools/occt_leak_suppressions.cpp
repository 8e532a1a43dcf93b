// Read by LeakSanitizer in sanitizer builds; an unused function otherwise.
//
// The cadsurf tests write their STEP files with OpenCASCADE, whose writer
// sets up process-wide sessions on first use (the STEP controller, its
// editors and message tables) and never frees them; their blocks come from
// OpenCASCADE's own allocator in libTKernel, whose stacks LeakSanitizer
// cannot unwind further. Blocks allocated through that allocator are
// ignored: the tests hold OpenCASCADE objects by value or by handle only.
// Its STEP writer also loses the coordinate array of each direction it
// converts, inside GeomToStep_MakeDirection. The document framework that
// writes names and colours keeps its table of presentation drivers for the
// process (TPrsStd_DriverTable::Get).
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:IFSelect_Editor\n"
         "leak:GeomToStep_MakeDirection\n"
         "leak:Standard_MMgrRaw\n"
         "leak:TPrsStd_DriverTable\n";
}
