// The owning handle every factory of the library returns, and its two
// deleter policies.
#ifndef OSTREL_UPTR_H
#define OSTREL_UPTR_H

namespace Ostrel {

/// Deleter policy for meshes: gives back the one reference the handle holds.
struct releaser {
  template <class T>
  void operator()(T* object) const noexcept {
    object->release();
  }
};

/// Deleter policy for operators: deletes through the virtual destructor, so
/// the library's own deleting destructor runs.
template <class T>
struct default_dtor {
  void operator()(T* object) const noexcept { delete object; }
};

/// Move-only owner of one object, applying D to it when destroyed or reset.
/// Holds exactly one pointer.
template <class T, class D>
class uptr {
 public:
  uptr() noexcept = default;
  explicit uptr(T* object) noexcept : object_(object) {}
  uptr(const uptr&) = delete;
  uptr& operator=(const uptr&) = delete;
  uptr(uptr&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  uptr& operator=(uptr&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~uptr() { reset(); }

  T* get() const noexcept { return object_; }
  T* operator->() const noexcept { return object_; }
  T& operator*() const noexcept { return *object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }

  /// Gives up ownership without applying D; the caller now owns the object.
  T* release() noexcept {
    T* const object = object_;
    object_ = nullptr;
    return object;
  }
  /// Applies D to the held object (if any) and holds `object` instead.
  void reset(T* object = nullptr) noexcept {
    T* const old = object_;
    object_ = object;
    if (old != nullptr) D()(old);
  }

 private:
  T* object_ = nullptr;
};

}  // namespace Ostrel

#endif
