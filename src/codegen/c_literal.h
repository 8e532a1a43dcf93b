// Texts written into a replay program as C string literals.
#ifndef OSTREL_SRC_CODEGEN_C_LITERAL_H
#define OSTREL_SRC_CODEGEN_C_LITERAL_H

#include <cstdio>
#include <string>

namespace Ostrel {

// The body of a C string literal (without the quotes) that stands for text:
// quotes, backslashes and control bytes are escaped, so whatever the text
// holds, the literal holds that text and nothing else. Ordinary texts come
// out unchanged.
std::string c_literal_body(const char* text);

// Writes text as a complete literal, quotes included; a null text as NULL.
void write_c_literal(std::FILE* file, const char* text);

// value as C source: its "%lg" form when that reads back as the same
// double, otherwise the shortest form that does; a NaN or an infinity as a
// division of constants that yields one.
std::string c_double(double value);
// Appends c_double(value) to out.
void append_c_double(std::string& out, double value);

}  // namespace Ostrel

#endif
