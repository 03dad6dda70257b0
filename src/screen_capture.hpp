// The shell answers screen-capture requests of its own pages itself. The Linux
// engine has no source picker: a grant there shares the whole screen, so it is
// only ever given to the application's origin.
#pragma once

#include <string_view>

#include "framework/core/permission.hpp"

namespace qv::shell {

// Allows a screen capture (with or without its sound) asked by the
// application's own origin and refuses one asked by any other origin; every
// other kind of request is left to the view's default.
fw::PermissionAnswer grant_screen_capture_permission(const fw::PermissionRequest& request,
                                                     std::string_view application_origin);

}  // namespace qv::shell
