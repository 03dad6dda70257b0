// Desktop notifications for the page.
//
// Commands:
//   is_permission_granted -> true when a notification server is there, else false
//   request_permission -> "granted", or "denied" without a server
//   notify {options: {title, body?, autoCancel?, extra?, actionTypeId?}} -> null
//   register_action_types {types: [{id, actions: [{id, title, foreground?}]}]} -> null;
//     refused when the server shows no actions
//   register_listener {event: "actionPerformed", handler: channel} -> null
// Every other command of the namespace is not implemented.
//
// When the user chooses an action of a notification this process posted, each
// "actionPerformed" channel receives
//   {"actionId": <action id>, "id": <notification id>, "payload": <the options given to notify>}
// so the page finds the notification's `extra` under `payload`. A click on the
// notification itself counts as its type's first foreground action.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/channel.hpp"
#include "framework/core/facility.hpp"
#include "framework/core/notification_service.hpp"

namespace qv::fw {

// The body as a server that reads markup must receive it to show the text as written.
std::string escape_body_markup(std::string_view text);

class NotificationFacility final : public Facility {
 public:
  NotificationFacility();
  std::string_view name() const override { return "notification"; }
  Status init(App& app, const Json& settings) override;
  bool handle(std::string_view command, Invocation& invocation) override;
  void page_reloaded(std::string_view window_label) override;

  struct ActionType {
    std::string id;
    std::vector<NotificationButton> actions;
    std::string default_action;  // empty: a click on the notification does nothing
  };
  struct State;

 private:
  void notify(Invocation& invocation);
  void register_action_types(Invocation& invocation);
  void register_listener(Invocation& invocation);

  App* app_ = nullptr;
  std::shared_ptr<State> state_;
};

}  // namespace qv::fw
