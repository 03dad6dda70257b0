#include "qt_engine_flags.hpp"

#include <filesystem>
#include <system_error>

namespace qv::fw::qt {

bool machine_has_gpu() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

std::vector<std::string> engine_flags(bool has_gpu) {
  if (has_gpu) return {};
  return {"--disable-gpu"};
}

const char* scene_graph_backend(bool has_gpu) { return has_gpu ? nullptr : "software"; }

}  // namespace qv::fw::qt
