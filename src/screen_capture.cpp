/*
 * Decides screen-capture requests by kind and origin; a foreign origin gets Deny rather than
 * Default, so the view's own default never settles a capture.
 */
#include "screen_capture.hpp"

namespace qv::shell {

fw::PermissionAnswer grant_screen_capture_permission(const fw::PermissionRequest& request,
                                                     std::string_view application_origin) {
  using Kind = fw::PermissionRequest::Kind;
  if (request.kind != Kind::ScreenCapture && request.kind != Kind::ScreenCaptureWithAudio)
    return fw::PermissionAnswer::Default;
  return request.origin == application_origin ? fw::PermissionAnswer::Allow : fw::PermissionAnswer::Deny;
}

}  // namespace qv::shell
