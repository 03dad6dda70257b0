/*
 * Swaps the program file for a new one in steps that can be undone. stage_package writes the new
 * program to a temporary file in the same directory, and replace_executable gives the old program
 * a second name and renames the staged file over it. Afterwards the caller either restores the
 * previous program or discards it; both use up the kept file.
 */
#include "updater_replace.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace qv::shell {

std::filesystem::path previous_executable(const std::filesystem::path& executable) {
  std::error_code ec;
  auto target = std::filesystem::weakly_canonical(executable, ec);
  if (ec) target = executable;
  return target.parent_path() / ("." + target.filename().string() + ".previous");
}

// The staged file must be in the target's own directory, because a rename cannot cross file
// systems. On success the caller owns the file; on failure it is removed here.
fw::Result<std::filesystem::path> stage_package(const std::filesystem::path& executable,
                                                std::span<const std::uint8_t> package) {
  std::error_code ec;
  auto target = std::filesystem::canonical(executable, ec);
  if (ec) return fw::Error{"the running executable cannot be found: " + ec.message()};
  std::string staged = (target.parent_path() / (std::string(kStagedNamePrefix) + "XXXXXX")).string();
  // Close-on-exec: a program another thread starts meanwhile must not keep it
  // open for writing, or starting it fails with ETXTBSY.
  const int fd = mkostemp(staged.data(), O_CLOEXEC);
  if (fd < 0)
    return fw::Error{errno == ENOSPC || errno == EDQUOT ? kNoSpaceCause : "cannot create a file beside the program"};
  auto fail = [&](const char* why) {
    // Saved first, since close and unlink may overwrite errno.
    const int cause = errno;
    close(fd);
    unlink(staged.c_str());
    return fw::Error{cause == ENOSPC || cause == EDQUOT ? kNoSpaceCause : why};
  };
  struct stat existing{};
  // The new program takes over the old one's permission bits, or 0755 when they cannot be read.
  // mkostemp creates the file for its owner alone and not executable, so the mode has to be set.
  const mode_t mode = stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0755;
  if (fchmod(fd, mode) != 0) return fail("cannot set the new program's mode");
  // A write may take fewer bytes than asked, so the loop continues from the count done so far. An
  // interrupted call is simply repeated.
  for (std::size_t done = 0; done < package.size();) {
    const ssize_t n = write(fd, package.data() + done, package.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;  // a regular file takes nothing only when the disk is full
    if (n <= 0) return fail("the new program could not be written");
    done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the program's name on
  // an incomplete file.
  if (fsync(fd) != 0) return fail("the new program could not be written");
  // Closing can still report a write error. The descriptor must not be closed a second time, so
  // this path does its own cleanup instead of calling fail.
  if (close(fd) != 0) {
    const int cause = errno;
    unlink(staged.c_str());
    return fw::Error{cause == ENOSPC || cause == EDQUOT ? kNoSpaceCause : "the new program could not be written"};
  }
  return std::filesystem::path(staged);
}

fw::Status replace_executable(const std::filesystem::path& executable, const std::filesystem::path& staged) {
  std::error_code ec;
  auto target = std::filesystem::canonical(executable, ec);
  if (ec) return fw::Error{"the running executable cannot be found: " + ec.message()};
  // A second name for the old program, so putting it back is one rename.
  const auto previous = previous_executable(target);
  // Creating a hard link fails if the name exists, so a leftover from an earlier update goes
  // first. File systems without hard links get a full copy instead.
  std::filesystem::remove(previous, ec);
  std::filesystem::create_hard_link(target, previous, ec);
  if (ec && !std::filesystem::copy_file(target, previous, std::filesystem::copy_options::overwrite_existing, ec)) {
    std::filesystem::remove(previous, ec);
    if (ec == std::errc::no_space_on_device) return fw::Error{kNoSpaceCause};
    return fw::Error{"the running program could not be kept: " + ec.message()};
  }
  // The rename swaps the name in one step, so there is no moment without a program at this path.
  // The running process keeps the old file's contents.
  std::filesystem::rename(staged, target, ec);
  if (ec) {
    std::filesystem::remove(previous, ec);
    return fw::Error{"the new program could not take the old one's place: " + ec.message()};
  }
  return {};
}

fw::Status restore_previous_executable(const std::filesystem::path& executable) {
  std::error_code ec;
  const auto previous = previous_executable(executable);
  auto target = std::filesystem::weakly_canonical(executable, ec);
  if (ec) target = executable;
  // This moves the kept file, so a second call finds nothing to restore and fails.
  std::filesystem::rename(previous, target, ec);
  if (ec) return fw::Error{"the previous program could not be put back: " + ec.message()};
  return {};
}

void discard_previous_executable(const std::filesystem::path& executable) {
  std::error_code ec;
  // A missing file is no error, and other failures are ignored: the leftover is removed by the
  // next replacement.
  std::filesystem::remove(previous_executable(executable), ec);
}

}  // namespace qv::shell
