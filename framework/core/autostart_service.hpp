// The platform half of start at sign-in: an entry that makes the system start
// the program with fixed arguments when the user signs in.
// Linux: an XDG autostart desktop entry (autostart_xdg.hpp).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "result.hpp"

namespace qv::fw {

struct AutostartEntry {
  std::string name;        // shown by session settings: the product name
  std::string identifier;  // names the entry: one per application
  std::filesystem::path program;
  std::vector<std::string> args;
};

class AutostartService {
 public:
  virtual ~AutostartService() = default;
  virtual Result<bool> is_enabled(const AutostartEntry& entry) = 0;
  virtual Status enable(const AutostartEntry& entry) = 0;
  virtual Status disable(const AutostartEntry& entry) = 0;
};

}  // namespace qv::fw
