// Numbers as text for the mesh writers: shortest forms that read back to
// the same value (a double keeps all its bits), without locale or printf.
#ifndef MGS_FILES_NUMBER_TEXT_H
#define MGS_FILES_NUMBER_TEXT_H

#include <charconv>
#include <cstring>

namespace mgs {
namespace files {

// Room each call may use: an int64 needs 20 characters, a double 24.
constexpr int number_room = 32;

inline char* put_int(char* p, long long value) noexcept {
  return std::to_chars(p, p + number_room, value).ptr;
}
inline char* put_real(char* p, double value) noexcept {
  return std::to_chars(p, p + number_room, value).ptr;
}
inline char* put_text(char* p, const char* text) noexcept {
  const std::size_t n = std::strlen(text);
  std::memcpy(p, text, n);
  return p + n;
}

}  // namespace files
}  // namespace mgs

#endif
