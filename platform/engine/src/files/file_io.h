// Whole-file input and all-or-nothing output for the engine's mesh files.
#ifndef MGS_FILES_FILE_IO_H
#define MGS_FILES_FILE_IO_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace mgs {
namespace files {

// What went wrong with a file, in words for a message: the system's reason
// for an open or write failure.
struct io_failure {
  std::string reason;
};

// A file opened for reading, closed when the holder goes.
class input_file {
 public:
  input_file() = default;
  ~input_file();
  input_file(const input_file&) = delete;
  input_file& operator=(const input_file&) = delete;
  // Opens a file that is not a directory; answers 0 or the errno.
  int open(const char* path);
  int fd() const noexcept { return fd_; }
  // Size when opened; 0 for what is not a regular file.
  std::size_t size() const noexcept { return size_; }
  bool regular() const noexcept { return regular_; }
  // Reads up to n bytes at an offset, retrying short reads; answers the
  // number read (less than n at the end of the file) or -1 with errno set.
  long long read_at(void* buffer, std::size_t n, unsigned long long offset) const noexcept;

 private:
  int fd_ = -1;
  std::size_t size_ = 0;
  bool regular_ = false;
};

// The bytes of a whole file, read in one go into memory of its own (never a
// mapping of the file: a file cut short by someone else while it is being
// read must not bring the process down), followed by one NUL byte so that
// text scanners can stop on it without a bounds check per character.
class file_bytes {
 public:
  file_bytes() = default;
  ~file_bytes();
  file_bytes(const file_bytes&) = delete;
  file_bytes& operator=(const file_bytes&) = delete;
  // Reads the whole file from its start; answers 0 or the errno of the failure.
  int load(const input_file& file);
  const char* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // bytes mapped at data_
};

// Below this size huge pages are not worth asking for; an array of at least
// 4 MiB holds one whole 2 MiB page wherever it starts.
constexpr std::size_t huge_page_threshold = std::size_t{4} << 20;
// madvise(MADV_HUGEPAGE) on the whole 2 MiB pages inside [p, p + bytes).
void advise_huge_pages(void* p, std::size_t bytes) noexcept;

// Asks the system to back the first n items of v with huge pages before
// they are first touched: a big mesh array then costs a few hundred page
// faults instead of tens of thousands, which is most of the time of reading
// a big mesh. Only a hint: reserves n items, changes nothing else.
template <class T>
void prefer_huge_pages(std::vector<T>& v, std::size_t n) {
  if (v.capacity() >= n || n * sizeof(T) < huge_page_threshold) return;
  v.reserve(n);
  advise_huge_pages(v.data() + v.size(), (n - v.size()) * sizeof(T));
}

// A file written under a temporary name in the target's directory and
// renamed onto the target only by finish(), so a failed or abandoned write
// never leaves a partial file under the target name. Output is buffered;
// every failure throws io_failure.
class output_file {
 public:
  explicit output_file(const std::string& path);
  ~output_file();  // removes the temporary file unless finish() succeeded
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;

  // A pointer to at least n writable bytes (n <= reserve_limit); hand the end
  // of what was written back through commit().
  char* room(std::size_t n) {
    if (capacity_ - used_ < n) flush();
    return buffer_.get() + used_;
  }
  void commit(char* end) noexcept { used_ = static_cast<std::size_t>(end - buffer_.get()); }
  void write(const void* bytes, std::size_t n);
  // Bytes written so far, buffered ones included.
  unsigned long long offset() const noexcept { return flushed_ + used_; }
  // Flushes, closes and renames onto the target.
  void finish();

  static constexpr std::size_t reserve_limit = 1 << 16;

 private:
  void flush();
  std::string path_;
  std::string temp_path_;
  int fd_ = -1;
  bool finished_ = false;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  unsigned long long flushed_ = 0;
};

}  // namespace files
}  // namespace mgs

#endif
