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
  std::string text;
  append_c_double(text, value);
  return text;
}

void append_c_double(std::string& out, double value) {
  // "%lg" would write nan or inf, which are no C source: an expression of
  // the same kind keeps a recording of a refused coordinate compiling.
  if (std::isnan(value)) {
    out += "(0.0/0.0)";
    return;
  }
  if (std::isinf(value)) {
    out += value > 0 ? "(1.0/0.0)" : "(-1.0/0.0)";
    return;
  }
  // "%lg" keeps six significant digits. It reads back as the same double
  // exactly when the shortest exact form needs no more than six; any other
  // coordinate is written in that shortest form.
  char text[40];
  const auto scientific =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
  int digits = 0;
  for (const char* p = text; p != scientific.ptr && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') ++digits;
  }
  if (scientific.ec != std::errc() || digits <= 6) {
    // With a precision, to_chars writes what printf's "%.6g" (that is,
    // "%lg") writes in the C locale.
    const auto general =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    out.append(text, general.ptr);
    return;
  }
  const auto general = std::to_chars(text, text + sizeof text, value);
  out.append(text, general.ptr);
}

}  // namespace Ostrel
