// Clean-up of what an install cut short left beside the program.
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

namespace qv::shell {

// Staged copies an install left beside the program when it was cut short
// (".quorvel-" and six letters or digits, in the program's own folder). Never
// the program itself, its kept predecessor or the updater's record.
std::vector<std::filesystem::path> stale_staged_copies(const std::filesystem::path& executable);
// Removes them; how many were removed.
std::size_t remove_stale_staged_copies(const std::filesystem::path& executable);

}  // namespace qv::shell
