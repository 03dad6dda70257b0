/*
 * Finds and deletes leftover staged packages in the folder of the real program file. The list is
 * completed first, by name, type and owner, and removal then walks that list, so nothing is
 * deleted while the folder is being read. Errors do not reach the caller: an unreadable folder
 * gives a shorter or empty list.
 */
#include "updater_staged_copies.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "src/updater_record.hpp"
#include "src/updater_replace.hpp"

namespace qv::shell {

namespace {
// mkostemp's names: the template's six X become letters and digits.
bool is_staged_name(const std::string& name) {
  constexpr std::string_view prefix = kStagedNamePrefix;
  // The prefix has 9 characters, so a match is exactly 15 long.
  if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; });
}
}  // namespace

std::vector<std::filesystem::path> stale_staged_copies(const std::filesystem::path& executable) {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  // Links are resolved first, because staged copies lie beside the link's target, not beside the
  // link.
  const auto target = std::filesystem::canonical(executable, ec);
  if (ec) return found;
  const auto keep = {target, previous_executable(target), installed_release_record(target)};
  for (std::filesystem::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const auto& path = it->path();
    // Only plain files this user wrote: a link or a folder of that name is someone else's.
    struct stat st{};
    if (!is_staged_name(path.filename().string()) || lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid())
      continue;
    if (std::find(keep.begin(), keep.end(), path) == keep.end()) found.push_back(path);
  }
  return found;
}

std::size_t remove_stale_staged_copies(const std::filesystem::path& executable) {
  std::size_t removed = 0;
  for (const auto& path : stale_staged_copies(executable)) {
    std::error_code ec;
    // A file that is already gone or cannot be removed is not counted, and the rest are still
    // tried.
    if (std::filesystem::remove(path, ec)) ++removed;
  }
  return removed;
}

}  // namespace qv::shell
