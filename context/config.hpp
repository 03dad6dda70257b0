// The application's static configuration: product, version, identifier, the one
// window `main`, package information and facility settings.
#pragma once

#include <string>
#include <vector>

#include "context/build_settings.hpp"
#include "framework/core/context.hpp"

namespace qv::ctx {

inline constexpr const char* kProductName = "Quorvel";
inline constexpr const char* kIdentifier = "com.vomo.quorvel.beta";
inline constexpr const char* kDevelopmentUrl = "https://localhost:5173/";
inline constexpr const char* kDistributionDirectory = "../dist";
inline constexpr const char* kMainWindowLabel = "main";

fw::WindowConfig main_window_config();
std::vector<std::string> bundle_icons();
fw::PackageInfo package_info();
// Facility settings, one JSON value per facility name.
fw::Json facility_settings();

// Parses "MAJOR.MINOR.PATCH[-PRE][+BUILD]"; throws std::invalid_argument on anything else.
fw::SemanticVersion parse_semantic_version(const std::string& text);

}  // namespace qv::ctx
