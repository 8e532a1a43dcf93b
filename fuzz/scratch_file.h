// A scratch directory per fuzz process, for code under test that reads a
// path: each input is written to a file there first. The directory goes
// when the process ends.
#ifndef OSTREL_FUZZ_SCRATCH_FILE_H
#define OSTREL_FUZZ_SCRATCH_FILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace ostrel_fuzz {

// The path of `name` inside this process's scratch directory, made on first
// use.
inline std::string scratch_path(const std::string& name) {
  struct scratch {
    std::string path = (std::filesystem::temp_directory_path() / "ostrel_fuzz.XXXXXX").string();
    scratch() {
      if (mkdtemp(path.data()) == nullptr) std::abort();
    }
    ~scratch() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const scratch dir;
  return dir.path + "/" + name;
}

// Writes the input to path; false when the file could not be written.
inline bool write_bytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace ostrel_fuzz

#endif
