#include "files/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace mgs {
namespace files {

namespace {

std::string system_reason(int error) { return std::strerror(error); }

// Closes a descriptor when the scope ends.
struct fd_closer {
  int fd;
  ~fd_closer() {
    if (fd >= 0) (void)::close(fd);
  }
};

constexpr std::size_t buffer_bytes = std::size_t{1} << 20;

}  // namespace

int file_bytes::load(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  fd_closer closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  // A regular file is read in one block of its size; anything else (a pipe)
  // grows the buffer as it goes.
  std::size_t capacity = S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0;
  if (capacity < 4096) capacity = 4096;
  data_.reset(static_cast<char*>(std::malloc(capacity + 1)));
  if (!data_) return ENOMEM;
  size_ = 0;
  for (;;) {
    if (size_ == capacity) {
      const std::size_t bigger = capacity * 2;
      char* grown = static_cast<char*>(std::realloc(data_.get(), bigger + 1));
      if (grown == nullptr) return ENOMEM;
      (void)data_.release();
      data_.reset(grown);
      capacity = bigger;
    }
    const ssize_t n = ::read(fd, data_.get() + size_, capacity - size_);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    size_ += static_cast<std::size_t>(n);
  }
  data_.get()[size_] = '\0';
  return 0;
}

output_file::output_file(const std::string& path) : path_(path) {
  // The temporary name sits beside the target so the final rename stays
  // within one file system; the process id and a counter keep concurrent
  // writers apart, and O_EXCL refuses a name someone else already holds.
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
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
  if (!finished_) (void)::unlink(temp_path_.c_str());
}

void output_file::write(const void* bytes, std::size_t n) {
  const char* p = static_cast<const char*>(bytes);
  while (n > 0) {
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
  flushed_ += used_;
  used_ = 0;
}

void output_file::finish() {
  flush();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw io_failure{system_reason(errno)};
  if (::rename(temp_path_.c_str(), path_.c_str()) != 0) throw io_failure{system_reason(errno)};
  finished_ = true;
}

}  // namespace files
}  // namespace mgs
