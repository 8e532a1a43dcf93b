#include "codegen/c_literal.h"

#include <charconv>
#include <cmath>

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
  // "%lg" would write nan or inf, which are no C source: an expression of
  // the same kind keeps a recording of a refused coordinate compiling.
  if (std::isnan(value)) return "(0.0/0.0)";
  if (std::isinf(value)) return value > 0 ? "(1.0/0.0)" : "(-1.0/0.0)";
  // "%lg" keeps six significant digits. It reads back as the same double
  // exactly when the shortest exact form needs no more than six; any other
  // coordinate is written in that shortest form.
  char shortest[40];
  const auto scientific =
      std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific);
  int digits = 0;
  for (const char* p = shortest; p != scientific.ptr && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') ++digits;
  }
  if (scientific.ec != std::errc() || digits <= 6) {
    char text[40];
    std::snprintf(text, sizeof text, "%lg", value);
    return text;
  }
  const auto general = std::to_chars(shortest, shortest + sizeof shortest, value);
  return std::string(shortest, general.ptr);
}

}  // namespace Ostrel
