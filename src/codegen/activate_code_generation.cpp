#include "ostrel/codegen.h"

#include "codegen/code_gen_observer.h"
#include "ostrel/observer.h"

#include <memory>

void ActivateCodeGeneration(bool on, const char* path) {
  // The library treats the installed observer as its own: whatever was
  // installed, by the application or by an earlier call, is deleted first,
  // which completes an earlier recording.
  if (Ostrel::observer* const current = Ostrel::observer::get(); current != nullptr) {
    Ostrel::observer::set(nullptr);
    delete current;
  }
  if (!on) return;
  auto recorder = std::make_unique<Ostrel::CodeGenObserver>(path);
  Ostrel::observer::set(recorder.release());
}
