// The base of every meshing operator, and the log of the parameters an
// application has given it.
#ifndef OSTREL_OPERATOR_H
#define OSTREL_OPERATOR_H

#include <string>
#include <utility>
#include <vector>

#include "ostrel/export.h"
#include "ostrel/uptr.h"

struct meshgems_context_t_;
struct OstrelMessageData;

namespace Ostrel {

class mesh;

}  // namespace Ostrel

/// The parameters set on an operator, as (name, value) pairs in call order.
/// A plain value type: copies are deep, a moved-from list is left empty.
struct OSTREL_API OstrelParamsList {
  std::vector<std::pair<std::string, std::string>> params;

  OstrelParamsList();
  OstrelParamsList(const OstrelParamsList& other);
  OstrelParamsList(OstrelParamsList&& other) noexcept;
  ~OstrelParamsList();
  /// Replaces the entries with copies of other's. Strong guarantee.
  OstrelParamsList& operator=(const OstrelParamsList& other);
  /// Replaces the entries with other's, leaving other empty.
  OstrelParamsList& operator=(OstrelParamsList&& other) noexcept;
};

namespace Ostrel {

/// Base of every meshing operator: run the engine, hand out the result, expose
/// the engine context and message sink, take named parameters. Operators come
/// from the static `New` of each operator class and are owned through
/// `uptr<X, default_dtor<X>>`. Copying an operator copies its parameter log
/// only, never its engine data. Use one operator from one thread at a time.
///
/// The virtual slots are part of the interface: the host compiles this header.
class OSTREL_API Operator {
 public:
  Operator();
  Operator(const Operator& other);
  Operator& operator=(const Operator& other);
  /// Destroys the parameter log; derived classes give up their engine data.
  virtual ~Operator();

  /// The operator's engine context (owned by the operator's engine data; may
  /// be null when the engine could not make one). Throws the null error
  /// without engine data.
  virtual meshgems_context_t_* get_context() = 0;
  /// Runs the engine on the operator's input and fetches the result mesh.
  /// Throws std::logic_error "Error 0" (or what the throw hook throws) when the
  /// engine fails; basic guarantee: the previous result stays available.
  virtual void compute_mesh() = 0;
  /// A new handle on the current result mesh (wrapping a null engine mesh
  /// before the first successful compute_mesh). The handle keeps the
  /// operator's engine data alive, also after the operator is deleted.
  virtual uptr<mesh, releaser> get_mesh() = 0;
  /// The sink of the operator's context, owned by its engine data: valid
  /// while the operator or one of its result meshes lives.
  virtual OstrelMessageData* get_message_data() = 0;
  /// Passes one parameter to the engine session. Throws "Error 0" when the
  /// engine rejects it. Called by set_param; name and value are non-null.
  virtual void set_param_impl(const char* name, const char* value) = 0;

  /// Records (name, value) in the parameter log, then passes it to the
  /// engine unchanged. Throws "Error 0" when the engine rejects it; basic
  /// guarantee: the pair stays in the log. A null name or value throws the
  /// null error (callbacks::throw_for_null) and records nothing.
  void set_param(const char* name, const char* value);
  /// Replaces the whole content of out with a copy of the parameter log.
  void get_params(OstrelParamsList& out) const;

 protected:
  /// One entry per set_param call, repeats included, in call order.
  OstrelParamsList param_list;
};

}  // namespace Ostrel

#endif
