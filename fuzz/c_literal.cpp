// Fuzzes how the recorder writes texts and coordinates into a replay
// program. Reads the private header of the recorder's literal writer: that
// code is internal to the library and reached through its static library.
//
// The body written for a text (the input up to its first NUL) must read
// back, as a C compiler reads a string literal, as that very text: no raw
// quote, newline or other control byte, no escape a compiler reads
// otherwise, no "??" that could start a trigraph. The complete literal is that body in
// quotes. A coordinate (the input's first eight bytes) must read back as the
// same double, or, when it is not finite, as an expression of the same kind.
#include "codegen/c_literal.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool is_octal(char c) { return c >= '0' && c <= '7'; }

// The text a C compiler makes of a literal body, or aborts on anything a
// body must not hold.
std::string read_as_compiler(const std::string& body) {
  // Trigraphs are replaced before escapes are read, so they are looked for
  // in the raw body.
  for (std::size_t i = 0; i + 2 < body.size(); ++i) {
    if (body[i] == '?' && body[i + 1] == '?' && std::strchr("=/'()!<>-", body[i + 2]) != nullptr) {
      std::abort();
    }
  }
  std::string text;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || byte < 0x20 || byte == 0x7f) std::abort();
    if (c != '\\') {
      text += c;
      continue;
    }
    if (++i == body.size()) std::abort();
    switch (body[i]) {
      case '"':
      case '\\':
      case '?':
        text += body[i];
        break;
      case 'n':
        text += '\n';
        break;
      case 't':
        text += '\t';
        break;
      default: {
        // An octal escape takes up to three digits, whatever follows.
        if (!is_octal(body[i])) std::abort();
        unsigned value = 0;
        std::size_t digits = 0;
        for (; digits < 3 && i < body.size() && is_octal(body[i]); ++digits, ++i) {
          value = value * 8 + static_cast<unsigned>(body[i] - '0');
        }
        --i;
        text += static_cast<char>(value);
      }
    }
  }
  return text;
}

std::string written_literal(const char* text) {
  char* buffer = nullptr;
  std::size_t length = 0;
  std::FILE* out = open_memstream(&buffer, &length);
  if (out == nullptr) std::abort();
  Ostrel::write_c_literal(out, text);
  std::fclose(out);
  std::string literal(buffer, length);
  std::free(buffer);
  return literal;
}

void check_double(double value) {
  const std::string written = Ostrel::c_double(value);
  if (std::isnan(value)) {
    if (written != "(0.0/0.0)") std::abort();
    return;
  }
  if (std::isinf(value)) {
    if (written != (value > 0 ? "(1.0/0.0)" : "(-1.0/0.0)")) std::abort();
    return;
  }
  char* end = nullptr;
  const double read = std::strtod(written.c_str(), &end);
  if (*end != '\0' || read != value || std::signbit(read) != std::signbit(value)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string text = input.substr(0, input.find('\0'));
  const std::string body = Ostrel::c_literal_body(text.c_str());
  if (read_as_compiler(body) != text) std::abort();
  if (written_literal(text.c_str()) != "\"" + body + "\"") std::abort();
  if (size >= sizeof(double)) {
    double value = 0;
    std::memcpy(&value, data, sizeof value);
    check_double(value);
  }
  return 0;
}
