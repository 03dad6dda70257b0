// The shell answers microphone requests of its own pages itself, so joining a
// voice room never waits on a prompt; every other request keeps its default.
#pragma once

#include <string_view>

#include "framework/core/app.hpp"
#include "framework/core/permission.hpp"

namespace qv::shell {

// Installs the handler on window `main`; a failure is only a warning.
void configure_microphone_permissions(fw::App& app);

// Allows a microphone request from the application's own origin; anything
// else is left to the view's default.
fw::PermissionAnswer grant_microphone_permission(const fw::PermissionRequest& request,
                                                 std::string_view application_origin);

}  // namespace qv::shell
