// The byte layout of the jobs and results exchanged with worker processes:
// native byte order (host and worker are the same machine and build), each
// value as its bytes, each array as a 64-bit count followed by its elements.
// Header-only and free of engine types, so that worker programs use it too.
#ifndef MGS_WORKER_WIRE_FORMAT_H
#define MGS_WORKER_WIRE_FORMAT_H

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace mgs {
namespace wire {

// The argument with which the host asks a worker to die of a signal right
// after it has read its job ("--fault-signal=6"): how tests make a worker
// crash without an input that crashes its mesher.
constexpr const char* fault_argument = "--fault-signal=";

class writer {
 public:
  template <class T>
  void put(const T& value) {
    static_assert(std::is_trivially_copyable<T>::value, "plain values only");
    const auto* p = reinterpret_cast<const char*>(&value);
    bytes_.append(p, sizeof(T));
  }
  template <class T>
  void put_array(const std::vector<T>& values) {
    static_assert(std::is_trivially_copyable<T>::value, "plain values only");
    put(static_cast<std::uint64_t>(values.size()));
    if (!values.empty())
      bytes_.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
  }
  void put_text(const std::string& text) {
    put(static_cast<std::uint64_t>(text.size()));
    bytes_.append(text);
  }
  const std::string& bytes() const { return bytes_; }
  std::string take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

// Reads what a writer wrote, in the same order. Reading past the end, or an
// array longer than what remains, throws std::runtime_error: a short or
// garbled message never becomes a huge allocation.
class reader {
 public:
  explicit reader(const std::string& bytes) : data_(bytes.data()), size_(bytes.size()) {}

  template <class T>
  T get() {
    static_assert(std::is_trivially_copyable<T>::value, "plain values only");
    need(sizeof(T));
    T value;
    std::memcpy(&value, data_ + at_, sizeof(T));
    at_ += sizeof(T);
    return value;
  }
  template <class T>
  std::vector<T> get_array() {
    const auto count = get<std::uint64_t>();
    if (count > (size_ - at_) / sizeof(T)) throw std::runtime_error("truncated worker message");
    std::vector<T> values(static_cast<std::size_t>(count));
    if (count > 0) std::memcpy(values.data(), data_ + at_, values.size() * sizeof(T));
    at_ += values.size() * sizeof(T);
    return values;
  }
  std::string get_text() {
    const auto count = get<std::uint64_t>();
    need(count);
    std::string text(data_ + at_, static_cast<std::size_t>(count));
    at_ += text.size();
    return text;
  }
  bool at_end() const { return at_ == size_; }

 private:
  void need(std::uint64_t count) const {
    if (count > size_ - at_) throw std::runtime_error("truncated worker message");
  }
  const char* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace wire
}  // namespace mgs

#endif
