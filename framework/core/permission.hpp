// Permission requests of a window's page (microphone, camera, screen capture,
// notifications) and the application's answer to them.
#pragma once

#include <functional>
#include <string>

namespace qv::fw {

struct PermissionRequest {
  enum class Kind { Microphone, Camera, MicrophoneAndCamera, ScreenCapture, ScreenCaptureWithAudio, Notifications, Other };
  Kind kind = Kind::Other;
  std::string origin;  // scheme://host[:port] of the page that asks
};

// Default leaves the request to the platform; a view that has no prompt of its
// own (Qt) refuses it then, so the page's promise settles.
enum class PermissionAnswer { Allow, Deny, Default };

using PermissionHandler = std::function<PermissionAnswer(const PermissionRequest&)>;

}  // namespace qv::fw
