/*
 * Answers the main window's permission requests through one handler, which tries the microphone
 * rule first and passes whatever that rule leaves at Default to the screen-capture rule. The
 * handler holds the application's origin from the moment it is installed and compares each
 * request's origin with it.
 */
#include "microphone.hpp"

#include <string>

#include "framework/core/log.hpp"
#include "src/screen_capture.hpp"
#include "src/setup.hpp"

namespace qv::shell {

fw::PermissionAnswer grant_microphone_permission(const fw::PermissionRequest& request,
                                                 std::string_view application_origin) {
  if (request.kind != fw::PermissionRequest::Kind::Microphone) return fw::PermissionAnswer::Default;
  if (request.origin != application_origin) return fw::PermissionAnswer::Default;
  return fw::PermissionAnswer::Allow;
}

void configure_microphone_permissions(fw::App& app) {
  auto window = app.window(kMainWindow);
  if (!window) return;
  auto status = window->set_permission_handler(
      [origin = app.application_origin()](const fw::PermissionRequest& request) {
        // One handler per window: the screen-capture grant rides on this one.
        const auto answer = grant_microphone_permission(request, origin);
        // A microphone request from a foreign origin also falls through here, and the
        // screen-capture rule returns Default for it again.
        return answer != fw::PermissionAnswer::Default ? answer : grant_screen_capture_permission(request, origin);
      });
  if (!status) fw::log::warn("app_lib", "failed to configure Windows microphone permissions: " + status.error().message);
}

}  // namespace qv::shell
