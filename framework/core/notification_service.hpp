// The platform half of desktop notifications: a notification server that shows
// a title and body with optional action buttons and reports clicks and closes.
// Linux: the freedesktop notification service over D-Bus.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "result.hpp"

namespace qv::fw {

struct NotificationServerInfo {
  bool body_markup = false;  // the server renders a markup subset in bodies
  bool actions = false;      // the server shows action buttons and reports them
};

struct NotificationButton {
  std::string key;    // reported back when chosen
  std::string label;
};

struct NotificationRequest {
  std::string app_name;
  std::string title;
  std::string body;  // as the server should receive it (already escaped where needed)
  std::vector<NotificationButton> buttons;
  bool resident = false;  // stays after an action was chosen
};

class NotificationService {
 public:
  using InfoCallback = std::function<void(Result<NotificationServerInfo>)>;
  using ShowCallback = std::function<void(Result<std::uint32_t>)>;
  struct Listener {
    std::function<void(std::uint32_t id, const std::string& action_key)> action;
    std::function<void(std::uint32_t id)> closed;
  };

  virtual ~NotificationService() = default;
  // What the server can do; an error when there is no server. Callbacks may run
  // before the call returns or later on the event loop.
  virtual void server_info(InfoCallback done) = 0;
  // Posts a notification; `done` receives the server's id for it.
  virtual void show(const NotificationRequest& request, ShowCallback done) = 0;
  // One listener for every notification this process posted; replaces the last.
  virtual void set_listener(Listener listener) = 0;
};

}  // namespace qv::fw
