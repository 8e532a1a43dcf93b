#include "output_file.h"

#include <fmt/format.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "mesh_files.h"
#include "run_feedback.h"
#include "tool_failure.h"

namespace ostrel_mesh {

namespace {

// A file this run created, removed when the holder goes unless it was
// renamed onto the output.
class temporary_output {
 public:
  explicit temporary_output(const std::string& output) {
    const std::filesystem::path target(output);
    const std::string extension = extension_of(output);
    // The extension stays last: the writers choose the format by it. The
    // leading dot keeps the temporary out of ordinary listings.
    std::string pattern =
        (target.parent_path() / ("." + target.filename().string() + ".ostrel-XXXXXX" + extension))
            .string();
    const int fd = mkstemps(pattern.data(), static_cast<int>(extension.size()));
    if (fd < 0) {
      throw tool_failure(exit_engine_failed,
                         fmt::format("cannot write '{}': {}", output, std::strerror(errno)));
    }
    path_ = pattern;
    // mkstemps makes the file private; the result gets the permissions a
    // newly created file would have, or those of the file it replaces.
    struct stat existing {};
    mode_t mode = 0;
    if (::stat(output.c_str(), &existing) == 0) {
      mode = existing.st_mode & 07777;
    } else {
      const mode_t mask = ::umask(0);
      (void)::umask(mask);
      mode = 0666 & ~mask;
    }
    (void)::fchmod(fd, mode);
    ::close(fd);
  }
  ~temporary_output() {
    if (!renamed_) (void)std::remove(path_.c_str());
  }
  temporary_output(const temporary_output&) = delete;
  temporary_output& operator=(const temporary_output&) = delete;

  const std::string& path() const { return path_; }

  void rename_onto(const std::string& output) {
    if (std::rename(path_.c_str(), output.c_str()) != 0) {
      throw tool_failure(exit_engine_failed,
                         fmt::format("cannot write '{}': {}", output, std::strerror(errno)));
    }
    renamed_ = true;
  }

 private:
  std::string path_;
  bool renamed_ = false;
};

}  // namespace

void check_output_target(const std::string& input, const std::string& output, bool force) {
  struct stat out {};
  if (::stat(output.c_str(), &out) != 0) return;
  if (S_ISDIR(out.st_mode)) {
    throw tool_failure(exit_usage, fmt::format("cannot write '{}': is a directory", output));
  }
  struct stat in {};
  if (force || ::stat(input.c_str(), &in) != 0) return;
  if (in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
    throw tool_failure(exit_usage,
                       fmt::format("'{}' is the input file; writing the result over it would "
                                   "destroy the input (give --force to replace it)",
                                   output));
  }
}

void write_output(Ostrel::mesh& mesh, const std::string& output, const write_options& options) {
  temporary_output temporary(output);
  try {
    save_mesh(mesh, temporary.path(), options);
  } catch (const tool_failure& failure) {
    // The writers name the file they were given: name the user's instead.
    std::string message = failure.what();
    for (std::size_t at = message.find(temporary.path()); at != std::string::npos;
         at = message.find(temporary.path(), at + output.size())) {
      message.replace(at, temporary.path().size(), output);
    }
    throw tool_failure(failure.status(), message);
  }
  // A run stopped while its result was being written ends with no output;
  // past this line the result is complete and stays.
  throw_if_interrupted();
  temporary.rename_onto(output);
}

}  // namespace ostrel_mesh
