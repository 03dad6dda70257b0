#pragma once

#include <string_view>

namespace qv::fw {
// The page-side runtime of the command channel (page_runtime.js).
extern const std::string_view kPageRuntimeScript;
}  // namespace qv::fw
