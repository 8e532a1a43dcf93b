#include "ostrel/operator.h"

#include "ostrel/callbacks.h"

OstrelParamsList::OstrelParamsList() = default;
OstrelParamsList::OstrelParamsList(const OstrelParamsList& other) = default;

OstrelParamsList::OstrelParamsList(OstrelParamsList&& other) noexcept
    : params(std::move(other.params)) {
  // A moved-from vector is only "valid but unspecified"; the list promises empty.
  other.params.clear();
}

OstrelParamsList::~OstrelParamsList() = default;

OstrelParamsList& OstrelParamsList::operator=(const OstrelParamsList& other) {
  if (this == &other) return *this;
  // Copy first, so an allocation failure leaves this list as it was.
  auto copy = other.params;
  params.swap(copy);
  return *this;
}

OstrelParamsList& OstrelParamsList::operator=(OstrelParamsList&& other) noexcept {
  if (this == &other) return *this;
  params.clear();
  params.swap(other.params);
  return *this;
}

namespace Ostrel {

Operator::Operator() = default;
Operator::Operator(const Operator& other) = default;
Operator& Operator::operator=(const Operator& other) = default;
Operator::~Operator() = default;

void Operator::set_param(const char* name, const char* value) {
  // Neither text can be recorded or passed on; report it as missing data
  // rather than crash inside the string constructor.
  if (name == nullptr || value == nullptr) throw_for_null();
  // throw_for_null never returns, so neither text is null from here on.
  // cppcheck-suppress nullPointerRedundantCheck
  std::string value_text(value);
  // cppcheck-suppress nullPointerRedundantCheck
  std::string name_text(name);
  param_list.params.emplace_back(std::move(name_text), std::move(value_text));
  // A rejected parameter stays in the log: it records what was asked, not
  // what the engine accepted.
  set_param_impl(name, value);
}

void Operator::get_params(OstrelParamsList& out) const { out = param_list; }

}  // namespace Ostrel
