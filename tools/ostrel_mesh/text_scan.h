// Line and word scanning over the bytes of a text file, with the line
// number kept for messages: the part the OFF and PLY readers share.
#ifndef OSTREL_MESH_TEXT_SCAN_H
#define OSTREL_MESH_TEXT_SCAN_H

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace ostrel_mesh {

inline bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

class text_scan {
 public:
  // `hash_comments`: '#' starts a comment that runs to the end of its line.
  text_scan(std::string_view text, bool hash_comments) : text_(text), comments_(hash_comments) {}

  // The words of the next line that holds any, up to a comment, into
  // `words`; the scan moves past that line. False at the end of the text.
  bool next_line(std::vector<std::string_view>& words) {
    words.clear();
    while (at_ < text_.size()) {
      const std::size_t start = at_;
      std::size_t end = text_.find('\n', at_);
      if (end == std::string_view::npos) end = text_.size();
      at_ = end < text_.size() ? end + 1 : end;
      line_ = next_line_number_++;
      split(text_.substr(start, end - start), words);
      if (!words.empty()) return true;
    }
    return false;
  }

  // The next word, across lines, or empty at the end of the text.
  std::string_view next_word() {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '\n') {
        ++next_line_number_;
        ++at_;
      } else if (is_blank(c)) {
        ++at_;
      } else if (comments_ && c == '#') {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
      } else {
        line_ = next_line_number_;
        const std::size_t start = at_;
        while (at_ < text_.size() && !is_blank(text_[at_]) && !(comments_ && text_[at_] == '#')) {
          ++at_;
        }
        return text_.substr(start, at_ - start);
      }
    }
    return {};
  }

  // The line of the last line or word returned, from 1.
  long long line() const { return line_; }
  std::size_t offset() const { return at_; }
  std::size_t remaining() const { return text_.size() - at_; }

 private:
  void split(std::string_view line, std::vector<std::string_view>& words) const {
    std::size_t i = 0;
    while (i < line.size()) {
      if (comments_ && line[i] == '#') return;
      if (is_blank(line[i])) {
        ++i;
        continue;
      }
      const std::size_t start = i;
      while (i < line.size() && !is_blank(line[i]) && !(comments_ && line[i] == '#')) ++i;
      words.push_back(line.substr(start, i - start));
    }
  }

  std::string_view text_;
  bool comments_;
  std::size_t at_ = 0;
  long long line_ = 0;
  long long next_line_number_ = 1;
};

// A word of the file as a message shows it: printable ASCII only (anything
// else becomes '?', so no file can send control sequences to a terminal),
// cut after 40 characters.
inline std::string shown(std::string_view word) {
  std::string text;
  for (std::size_t i = 0; i < word.size() && i < 40; ++i) {
    const auto c = static_cast<unsigned char>(word[i]);
    text += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
  }
  if (word.size() > 40) text += "...";
  return text;
}

// The whole word as a real (a leading '+' allowed); false for anything else.
inline bool parse_real(std::string_view word, double* value) {
  if (word.size() > 1 && word[0] == '+' && word[1] != '+' && word[1] != '-') word.remove_prefix(1);
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), *value);
  return error == std::errc() && end == word.data() + word.size();
}

// The whole word as a non-negative integer; false for anything else.
inline bool parse_count(std::string_view word, unsigned long long* value) {
  if (word.empty() || word[0] < '0' || word[0] > '9') return false;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), *value);
  return error == std::errc() && end == word.data() + word.size();
}

}  // namespace ostrel_mesh

#endif
