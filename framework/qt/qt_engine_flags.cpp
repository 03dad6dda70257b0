/*
 * Looks at the machine's render nodes and usable cores, and picks engine flags and Qt environment
 * defaults for drawing without a GPU.
 */
#include "qt_engine_flags.hpp"

#include <sched.h>

#include <filesystem>
#include <system_error>

namespace qv::fw::qt {

bool machine_has_gpu() {
  std::error_code ec;
  // With the error code, a missing directory gives an empty range instead of an exception, which
  // counts as no GPU.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

int usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? count : 1;
}

std::vector<std::string> engine_flags(bool has_gpu, int cores) {
  if (has_gpu) return {};
  // The division drops the remainder: 3 cores give 1, below the minimum of 2, so the flag is
  // added; 4 cores give 2 and the engine's choice stands.
  std::vector<std::string> flags{"--disable-gpu"};
  // The engine's own choice is half the usable cores (one to four).
  if (cores / 2 < kMinimumRasterThreads)
    flags.push_back("--num-raster-threads=" + std::to_string(kMinimumRasterThreads));
  return flags;
}

std::vector<EnvironmentDefault> toolkit_environment(bool has_gpu) {
  if (has_gpu) return {};
  return {{"QT_QUICK_BACKEND", "software"}, {"QT_XCB_GL_INTEGRATION", "none"}};
}

}  // namespace qv::fw::qt
