// What the program started after an install is given, by the installer on
// Windows or by the shell itself on Linux.
#pragma once

#include <string>
#include <vector>

namespace qv::shell {

// Only --hidden, when the program was started with it: a one-time link must
// not be replayed.
inline std::vector<std::string> relaunch_arguments(const std::vector<std::string>& program_arguments) {
  for (const auto& a : program_arguments)
    if (a == "--hidden") return {"--hidden"};
  return {};
}

}  // namespace qv::shell
