// Validation and storage of a session's named parameters.
#include "engine.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace mgs {
namespace {

// Shown in set's refusal message. The list has to name the same words that parse_boolean accepts.
constexpr const char* boolean_words = "yes|no|true|false|1|0|on|off";

// An infinite bound of either sign becomes "no limit". A whole number is printed without a
// fraction, so 3.0 gives "3", while 0.5 goes through %.17g and gives "0.5".
std::string bound_text(double value) {
  char buffer[64];
  if (std::isinf(value)) return "no limit";
  // The magnitude test comes first, so the cast to long long below stays in range.
  if (std::fabs(value) < 1e15 && value == std::floor(value)) {
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
  } else {
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
  }
  return buffer;
}

bool parse_integer(const char* text, long long& out) {
  // strtoll would skip leading blanks by itself, so " 5" has to be refused here.
  if (*text == '\0' || std::isspace(static_cast<unsigned char>(*text))) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(text, &end, 10);
  // errno catches a number too large for long long, and the end test catches trailing text: "12mm"
  // stops at the first m. On failure out may still have been written, so callers look at the
  // result first.
  return errno == 0 && *end == '\0';
}

bool parse_real(const char* text, double& out) {
  if (*text == '\0' || std::isspace(static_cast<unsigned char>(*text))) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtod(text, &end);
  // strtod also reads "inf" and "nan"; isfinite refuses them, so the range comparisons in set work
  // on ordinary numbers.
  return errno == 0 && *end == '\0' && std::isfinite(out);
}

// 1 for true, 0 for false, -1 when the word is not a boolean.
int parse_boolean(const char* text) {
  static constexpr const char* truths[] = {"yes", "true", "1", "on"};
  static constexpr const char* lies[] = {"no", "false", "0", "off"};
  for (const char* word : truths) {
    if (std::strcmp(text, word) == 0) return 1;
  }
  for (const char* word : lies) {
    if (std::strcmp(text, word) == 0) return 0;
  }
  return -1;
}

// Compares text with the items between the bars, case included. With "tri|quad" and "quad", the
// first item has length 3 against 4, so p moves past the bar and the second item matches.
bool is_choice(const char* choices, const char* text) {
  const std::size_t length = std::strlen(text);
  const char* p = choices != nullptr ? choices : "";
  while (true) {
    const char* bar = std::strchr(p, '|');
    const std::size_t item = bar != nullptr ? static_cast<std::size_t>(bar - p) : std::strlen(p);
    // Equal length is required before strncmp, otherwise "tri" would match the start of
    // "triangle".
    if (item == length && std::strncmp(p, text, length) == 0) return true;
    if (bar == nullptr) return false;
    p = bar + 1;
  }
}

std::string quoted(const char* text) { return std::string("\"") + text + "\""; }

}  // namespace

std::string range_text(double min, double max) { return bound_text(min) + ".." + bound_text(max); }

// Finds the declaration, checks the text against its type, and stores it last, so a refused value
// leaves the earlier one in place. Returns 0, or what fail returns after reporting the reason.
int param_table::set(meshgems_context_t_* context, const char* sender, const char* name,
                     const char* value) {
  if (name == nullptr || value == nullptr) {
    return fail(context, code::bad_argument, sender,
                "the parameter name and value must not be NULL");
  }
  // count_ stands for "not found", since real positions end at count_ - 1.
  std::size_t index = count_;
  for (std::size_t i = 0; i < count_; ++i) {
    if (std::strcmp(specs_[i].name, name) == 0) index = i;
  }
  if (index == count_) {
    std::string accepted;
    for (std::size_t i = 0; i < count_; ++i) {
      accepted += (i == 0 ? "" : ", ");
      accepted += specs_[i].name;
    }
    return fail(context, code::bad_parameter, sender,
                "unknown parameter " + quoted(name) + "; accepted parameters: " +
                    (accepted.empty() ? std::string("none") : accepted));
  }
  const param_spec& spec = specs_[index];
  const std::string range = range_text(spec.min, spec.max);
  std::string expected;
  switch (spec.type) {
    case param_type::integer: {
      long long number = 0;
      // Parsing is tested first, so number is compared with the bounds after a successful parse.
      // Both bounds are themselves accepted values.
      if (!parse_integer(value, number) || static_cast<double>(number) < spec.min ||
          static_cast<double>(number) > spec.max) {
        expected = "an integer in " + range;
      }
      break;
    }
    case param_type::real: {
      double number = 0;
      if (!parse_real(value, number) || number < spec.min || number > spec.max) {
        expected = "a real number in " + range;
      }
      break;
    }
    case param_type::boolean:
      if (parse_boolean(value) < 0) expected = std::string("one of ") + boolean_words;
      break;
    case param_type::choice:
      if (!is_choice(spec.choices, value)) expected = std::string("one of ") + spec.choices;
      break;
    // Free text has no rule to break, so even an empty string is stored.
    case param_type::text:
      break;
  }
  // expected doubles as the error flag: it stays empty when the value passed its check.
  if (!expected.empty()) {
    return fail(context, code::bad_parameter, sender,
                "parameter " + quoted(name) + " takes " + expected + ", not " + quoted(value));
  }
  // The text itself is kept, not the parsed number; the getters parse it again on each call.
  // values_ runs parallel to specs_, so one index serves both.
  values_[index] = value;
  return 0;
}

// Unlike set, which reports an unknown name to the application, this throws: here the name comes
// from the calling code, not from a value to be validated.
std::size_t param_table::index_of(const char* name) const {
  for (std::size_t i = 0; i < count_; ++i) {
    if (std::strcmp(specs_[i].name, name) == 0) return i;
  }
  throw std::logic_error(std::string("parameter \"") + name + "\" is not declared");
}

long long param_table::get_int(const char* name) const {
  long long number = 0;
  const std::string& text = values_[index_of(name)];
  // The declared type is not consulted, just the stored text. A boolean holding "1" would read as
  // 1, while one holding "yes" throws.
  if (!parse_integer(text.c_str(), number)) {
    throw std::logic_error(std::string("parameter \"") + name + "\" holds no integer");
  }
  return number;
}

double param_table::get_real(const char* name) const {
  double number = 0;
  const std::string& text = values_[index_of(name)];
  if (!parse_real(text.c_str(), number)) {
    throw std::logic_error(std::string("parameter \"") + name + "\" holds no real number");
  }
  return number;
}

bool param_table::get_bool(const char* name) const {
  const int answer = parse_boolean(values_[index_of(name)].c_str());
  if (answer < 0)
    throw std::logic_error(std::string("parameter \"") + name + "\" holds no boolean");
  return answer == 1;
}

// The reference points at the stored value, so a later set of the same parameter changes what the
// caller sees.
const std::string& param_table::get_text(const char* name) const { return values_[index_of(name)]; }

}  // namespace mgs
