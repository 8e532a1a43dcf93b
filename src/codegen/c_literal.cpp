#include "codegen/c_literal.h"

#include <cstdlib>

namespace Ostrel {

std::string c_literal_body(const char* text) {
  std::string body;
  char previous = '\0';
  for (const char* p = text; *p != '\0'; ++p) {
    const char c = *p;
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        body += "\\\"";
        break;
      case '\\':
        body += "\\\\";
        break;
      case '\n':
        body += "\\n";
        break;
      case '\t':
        body += "\\t";
        break;
      case '?':
        // "??x" would be read as a trigraph by compilers that still take them.
        body += previous == '?' ? "\\?" : "?";
        break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          // Always three digits, so a digit that follows cannot join the escape.
          char escape[5];
          std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned>(byte));
          body += escape;
        } else {
          body += c;
        }
    }
    previous = c;
  }
  return body;
}

void write_c_literal(std::FILE* file, const char* text) {
  if (text == nullptr) {
    std::fputs("NULL", file);
    return;
  }
  std::fprintf(file, "\"%s\"", c_literal_body(text).c_str());
}

std::string c_double(double value) {
  // "%lg" keeps six significant digits; a coordinate it would round is
  // written with as many digits as it takes to read back the same double.
  char text[40];
  for (const char* format : {"%lg", "%.15g", "%.17g"}) {
    std::snprintf(text, sizeof text, format, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

}  // namespace Ostrel
