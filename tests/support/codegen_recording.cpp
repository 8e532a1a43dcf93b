/*
 * Switches the library's code generation on for the lifetime of an object and gives the test the
 * program that was written. Recording is global to the library, and active_ makes sure this object
 * switches it off once, either in finish or in the destructor.
 */
#include "support/codegen_recording.h"

#include <gtest/gtest.h>
#include <ostrel/codegen.h>

namespace ostrel_test {

// Compared byte for byte by finish_body, so it must follow the generator's output exactly, tabs
// and blank lines included.
const char* const replay_preamble =
    "#include \"ostrel_session.h\"\n"
    "extern \"C\"\n"
    "{\n"
    "#include \"meshgems.h\"\n"
    "#include \"mesh.h\"\n"
    "#include \"context.h\"\n"
    "#include \"cadsurf.h\"\n"
    "#include \"tetra.h\"\n"
    "#include \"tetra_hpc.h\"\n"
    "#include \"hexa.h\"\n"
    "#include \"hybrid.h\"\n"
    "#include \"surfopt.h\"\n"
    "#include \"adapt.h\"\n"
    "#include \"cleaner.h\"\n"
    "}\n"
    "\n"
    "int main(int argc, char const* argv)\n"
    "{\n"
    "\tostrel_session_start();\n";

const char* const replay_epilogue = "\tostrel_session_end();\n\treturn 0;\n}\n";

// directory_ is declared before path_, so it exists when the path is built from it.
codegen_recording::codegen_recording(const std::string& file_name)
    : path_(directory_.file(file_name)) {
  ActivateCodeGeneration(true, path_.c_str());
}

codegen_recording::~codegen_recording() {
  if (active_) ActivateCodeGeneration(false, nullptr);
}

// Recording stops before the read because that completes the file. A second call only reads the
// file again.
std::string codegen_recording::finish() {
  if (active_) ActivateCodeGeneration(false, nullptr);
  active_ = false;
  return read_file(path_);
}

std::string codegen_recording::finish_body() {
  const std::string text = finish();
  const std::string preamble = replay_preamble;
  const std::string epilogue = replay_epilogue;
  // The length test comes first: it keeps the subtraction below from wrapping and stops one
  // stretch of text from counting as both preamble and epilogue.
  if (text.size() < preamble.size() + epilogue.size() ||
      text.compare(0, preamble.size(), preamble) != 0 ||
      text.compare(text.size() - epilogue.size(), epilogue.size(), epilogue) != 0) {
    ADD_FAILURE() << "not a complete replay program:\n" << text;
    return text;
  }
  return text.substr(preamble.size(), text.size() - preamble.size() - epilogue.size());
}

}  // namespace ostrel_test
