/*
 * Reads whole files into private memory and writes new ones through a buffer into a temporary file
 * that is renamed at the end. For reading, input_file::open() comes first, then file_bytes::load()
 * calls read_at() until a read leaves room in the buffer. For writing, bytes gather in the buffer,
 * flush() empties it to the descriptor, and finish() puts the file in place. The reading side
 * answers errno values, while the writing side throws io_failure.
 */
#include "files/file_io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace mgs {
namespace files {

namespace {

std::string system_reason(int error) { return std::strerror(error); }

// Must stay at least output_file::reserve_limit (65536), because room() flushes at most once and
// then relies on the empty buffer being large enough.
constexpr std::size_t buffer_bytes = std::size_t{1} << 20;

}  // namespace

void advise_huge_pages(void* p, std::size_t bytes) noexcept {
  constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
  // The start is rounded up and the end down, so no page outside the range is touched. With p at 3
  // MiB and 4 MiB of bytes, begin is 4 MiB and end 6 MiB: one huge page. A range holding no whole
  // page gives end <= begin and is skipped.
  const auto begin = (reinterpret_cast<std::uintptr_t>(p) + huge - 1) & ~(huge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(huge - 1);
  if (end > begin) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

file_bytes::~file_bytes() {
  // Unmaps capacity_, the mapped length, not size_, which counts only the bytes read.
  if (data_ != nullptr) (void)::munmap(data_, capacity_);
}

input_file::~input_file() {
  if (fd_ >= 0) (void)::close(fd_);
}

int input_file::open(const char* path) {
  fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return errno;
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return errno;
  // Opening a directory read-only succeeds on Linux, so it has to be refused here. The descriptor
  // stays in fd_ and the destructor closes it.
  if (S_ISDIR(info.st_mode)) return EISDIR;
  regular_ = S_ISREG(info.st_mode);
  size_ = regular_ ? static_cast<std::size_t>(info.st_size) : 0;
  return 0;
}

long long input_file::read_at(void* buffer, std::size_t n,
                              unsigned long long offset) const noexcept {
  std::size_t done = 0;
  while (done < n) {
    // pread leaves the descriptor's own position alone, which is why this can be const.
    const ssize_t got = ::pread(fd_, static_cast<char*>(buffer) + done, n - done,
                                static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<long long>(done);
}

int file_bytes::load(const input_file& file) {
  // A regular file is read in one block of its size (plus a page, to see
  // the end or a file that grows); anything else grows the buffer as it goes.
  constexpr std::size_t page = 4096;
  std::size_t want = file.regular() ? file.size() + page : 0;
  // A 10000-byte file gives 14096, raised here to 65536; a 1000000-byte file gives 1004096 and is
  // read in one pass.
  if (want < 16 * page) want = 16 * page;
  size_ = 0;
  for (;;) {
    if (size_ == capacity_) {
      // The first pass has capacity 0 and takes want; later ones double, for example 65536 to
      // 131072. mremap may move the block, so earlier data() pointers die; if it fails, the old
      // block stays mapped and owned.
      const std::size_t bigger = std::max(want, 2 * capacity_);
      void* grown = data_ == nullptr ? ::mmap(nullptr, bigger, PROT_READ | PROT_WRITE,
                                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                     : ::mremap(data_, capacity_, bigger, MREMAP_MAYMOVE);
      if (grown == MAP_FAILED) return ENOMEM;
      data_ = static_cast<char*>(grown);
      capacity_ = bigger;
      // Only the part not yet filled is advised, since the bytes before size_ have already been
      // touched.
      if (bigger >= huge_page_threshold) advise_huge_pages(data_ + size_, bigger - size_);
    }
    const long long n = file.read_at(data_ + size_, capacity_ - size_, size_);
    if (n < 0) return errno;
    size_ += static_cast<std::size_t>(n);
    // read_at() retries short reads, so leftover room means the end was reached. An exactly full
    // buffer goes round again.
    if (size_ < capacity_) break;
  }
  // The loop above stops only with room left, so the byte past the end exists.
  data_[size_] = '\0';
  return 0;
}

output_file::output_file(const std::string& path) : path_(path) {
  // The temporary name sits beside the target so the final rename stays
  // within one file system; the process id and a counter keep concurrent
  // writers apart, and O_EXCL refuses a name someone else already holds.
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The counter advances on each attempt, so a name that was taken is not tried twice; errors
    // other than EEXIST give up at once.
    temp_path_ = path_ + ".tmp" + std::to_string(::getpid()) + "_" +
                 std::to_string(serial.fetch_add(1, std::memory_order_relaxed));
    fd_ = ::open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    if (errno != EEXIST) throw io_failure{system_reason(errno)};
  }
  if (fd_ < 0) throw io_failure{"no free temporary file name beside it"};
  buffer_ = std::make_unique<char[]>(buffer_bytes);
  capacity_ = buffer_bytes;
}

output_file::~output_file() {
  if (fd_ >= 0) (void)::close(fd_);
  // Bytes still in the buffer are dropped, not flushed, when finish() was not reached.
  if (!finished_) (void)::unlink(temp_path_.c_str());
}

void output_file::write(const void* bytes, std::size_t n) {
  const char* p = static_cast<const char*>(bytes);
  while (n > 0) {
    // Input larger than the buffer goes through in pieces: 2.5 MiB into an empty buffer flushes
    // twice and leaves 0.5 MiB waiting.
    if (used_ == capacity_) flush();
    const std::size_t take = n < capacity_ - used_ ? n : capacity_ - used_;
    std::memcpy(buffer_.get() + used_, p, take);
    used_ += take;
    p += take;
    n -= take;
  }
}

void output_file::flush() {
  std::size_t done = 0;
  while (done < used_) {
    const ssize_t n = ::write(fd_, buffer_.get() + done, used_ - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw io_failure{system_reason(errno)};
    }
    done += static_cast<std::size_t>(n);
  }
  // What used_ loses flushed_ gains, so offset() is the same before and after a flush.
  flushed_ += used_;
  used_ = 0;
}

void output_file::finish() {
  flush();
  const int fd = fd_;
  // Cleared before close() so that the destructor cannot close the same number again if this
  // throws.
  fd_ = -1;
  // Closing comes before the rename because close() can still report a write error, and the target
  // must then stay untouched. finished_ is set last, so any earlier throw leaves the destructor to
  // remove the temporary file.
  if (::close(fd) != 0) throw io_failure{system_reason(errno)};
  if (::rename(temp_path_.c_str(), path_.c_str()) != 0) throw io_failure{system_reason(errno)};
  finished_ = true;
}

}  // namespace files
}  // namespace mgs
