/*
 * Shows notifications through the platform service and reports the buttons pressed on them to the
 * page. Most commands first ask for the server's information, and their work continues in its
 * callback. A shown notification is remembered by the id the server gave it; an action on that id
 * is looked up, matched with its action type and sent to the registered channels. The shared state
 * is guarded by one mutex, and callbacks hold it by shared or weak pointer.
 */
#include "notification.hpp"

#include "arg_lists.hpp"
#include "framework/core/app.hpp"

namespace qv::fw {

struct NotificationFacility::State {
  std::mutex mutex;
  // By action type id. The entries belong to no window and survive a page reload.
  std::map<std::string, ActionType> action_types;
  // What an action message needs later: the page's own options to echo, and the type that says
  // what a default action means.
  struct Posted {
    Json options;
    std::string action_type;
  };
  std::map<std::uint32_t, Posted> posted;  // until the server says it closed
  struct Listener {
    std::string window_label;
    Channel channel;
  };
  std::vector<Listener> listeners;
};

// Works in a single pass over the input, so the ampersands it writes are not escaped again. Other
// bytes pass unchanged, which leaves multi-byte UTF-8 text whole.
std::string escape_body_markup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

NotificationFacility::NotificationFacility() : state_(std::make_shared<State>()) {}

Status NotificationFacility::init(App& app, const Json&) {
  app_ = &app;
  // The service keeps the listener, so it gets a weak pointer: a callback that comes after the
  // facility is gone finds no state and returns.
  std::weak_ptr<State> weak = state_;
  NotificationService::Listener listener;
  listener.action = [weak](std::uint32_t id, const std::string& key) {
    auto state = weak.lock();
    if (!state) return;
    std::vector<Channel> channels;
    Json message;
    {
      std::lock_guard lock(state->mutex);
      auto posted = state->posted.find(id);
      if (posted == state->posted.end()) return;  // not one of ours
      std::string action_id = key;
      auto type = state->action_types.find(posted->second.action_type);
      // "default" is the reserved key for activating the notification itself. It is translated to
      // the type's default action: with "reply" as the default, the page gets actionId "reply".
      // Without one, nothing is sent. Other keys pass as they are.
      if (key == "default") {
        if (type == state->action_types.end() || type->second.default_action.empty()) return;
        action_id = type->second.default_action;
      }
      message = Json::object();
      message["actionId"] = action_id;
      message["id"] = id;
      // The page gets back the complete options object it passed to notify, including fields this
      // code does not read.
      message["payload"] = posted->second.options;
      // Channels are copied so that sending happens after the lock is released. All windows'
      // listeners are told, not just those of the window that posted.
      for (const auto& l : state->listeners) channels.push_back(l.channel);
    }
    for (const auto& channel : channels) (void)channel.send(message);
  };
  listener.closed = [weak](std::uint32_t id) {
    if (auto state = weak.lock()) {
      std::lock_guard lock(state->mutex);
      // Closing ends the record; an action reported for this id afterwards is ignored.
      state->posted.erase(id);
    }
  };
  app.backend().notifications().set_listener(std::move(listener));
  return {};
}

bool NotificationFacility::handle(std::string_view command, Invocation& invocation) {
  auto responder = invocation.responder;
  NotificationService& service = app_->backend().notifications();
  if (command == "is_permission_granted") {
    // A failed query is an answer here, not an error: it resolves to false.
    service.server_info([responder](Result<NotificationServerInfo> info) { responder->resolve(info.ok()); });
  } else if (command == "request_permission") {
    // Nobody is asked on Linux: a notification server either exists or does not.
    service.server_info([responder](Result<NotificationServerInfo> info) {
      responder->resolve(info.ok() ? "granted" : "denied");
    });
  } else if (command == "notify") {
    notify(invocation);
  } else if (command == "register_action_types") {
    register_action_types(invocation);
  } else if (command == "register_listener") {
    register_listener(invocation);
  } else {
    return false;
  }
  return true;
}

void NotificationFacility::notify(Invocation& invocation) {
  ArgReader args(invocation);
  const Json* options = args.value("options");
  if (!options) return;
  if (!options->is_object() || !options->contains("title") || !(*options)["title"].is_string()) {
    reject_arg(invocation, "options", "expected an object with a text `title`");
    return;
  }
  // Three outcomes: a missing or null option is an empty text, a text is itself, and nullopt marks
  // a wrong type for the check below.
  auto text_option = [&](const char* key) -> std::optional<std::string> {
    if (!options->contains(key) || (*options)[key].is_null()) return std::string();
    if (!(*options)[key].is_string()) return std::nullopt;
    return (*options)[key].get<std::string>();
  };
  auto body = text_option("body");
  auto action_type = text_option("actionTypeId");
  if (!body || !action_type) {
    reject_arg(invocation, "options", "`body` and `actionTypeId` must be texts");
    return;
  }
  // Defaults to true: a missing value or one that is not a boolean counts as true, so just an
  // explicit false keeps the notification resident.
  const bool auto_cancel = !options->contains("autoCancel") || !(*options)["autoCancel"].is_boolean() ||
                           (*options)["autoCancel"].get<bool>();

  auto responder = invocation.responder;
  auto state = state_;
  NotificationService& service = app_->backend().notifications();
  const std::string app_name = app_->context().product_name;
  Json kept = *options;
  std::string title = (*options)["title"].get<std::string>();
  // The values are captured by copy, so the callback does not rely on the invocation still
  // existing when the server answers. The service is captured by reference and must outlive it.
  service.server_info([=, &service, body = *body, action_type = *action_type](Result<NotificationServerInfo> info) mutable {
    if (!info) {
      responder->reject(info.error().message);
      return;
    }
    NotificationRequest request;
    request.app_name = app_name;
    request.title = title;
    // Escaped only for servers that read markup in the body; on others the escapes would show up
    // as literal text.
    request.body = info->body_markup ? escape_body_markup(body) : body;
    request.resident = !auto_cancel;
    // Buttons are an extra: with a server that has no actions, or a type that was not registered,
    // the notification is still shown without them.
    if (info->actions && !action_type.empty()) {
      std::lock_guard lock(state->mutex);
      if (auto type = state->action_types.find(action_type); type != state->action_types.end()) {
        // Added only when the type has a default action, so that the action callback has something
        // to translate the key to.
        if (!type->second.default_action.empty()) request.buttons.push_back({"default", ""});
        for (const auto& button : type->second.actions) request.buttons.push_back(button);
      }
    }
    service.show(request, [responder, state, kept, action_type](Result<std::uint32_t> id) {
      if (!id) {
        responder->reject(id.error().message);
        return;
      }
      {
        std::lock_guard lock(state->mutex);
        // The id is known only from this answer, so the record is made here. A failed show leaves
        // none.
        state->posted[id.value()] = {kept, action_type};
      }
      responder->resolve(nullptr);
    });
  });
}

void NotificationFacility::register_action_types(Invocation& invocation) {
  ArgReader args(invocation);
  const Json* types = args.value("types");
  if (!types) return;
  // Types gather here first, so one bad entry rejects the call without storing any of them.
  std::vector<ActionType> parsed;
  bool valid = types->is_array();
  for (const auto& type : valid ? *types : Json::array()) {
    if (!type.is_object() || !type.contains("id") || !type["id"].is_string() || !type.contains("actions") ||
        !type["actions"].is_array()) {
      valid = false;
      break;
    }
    ActionType out{type["id"].get<std::string>(), {}, {}};
    for (const auto& action : type["actions"]) {
      // An action may not use the id "default", since its key could not be told apart from
      // activating the notification itself.
      if (!action.is_object() || !action.contains("id") || !action["id"].is_string() || !action.contains("title") ||
          !action["title"].is_string() || action["id"].get<std::string>() == "default") {
        valid = false;
        break;
      }
      out.actions.push_back({action["id"].get<std::string>(), action["title"].get<std::string>()});
      const bool foreground = action.contains("foreground") && action["foreground"].is_boolean() &&
                              action["foreground"].get<bool>();
      // The first foreground action wins. With open (false), reply (true) and mute (true), the
      // default becomes "reply".
      if (foreground && out.default_action.empty()) out.default_action = out.actions.back().key;
    }
    // The break above leaves just the loop over actions; this one ends the loop over types.
    if (!valid) break;
    parsed.push_back(std::move(out));
  }
  if (!valid) {
    reject_arg(invocation, "types", "expected a list of {id, actions: [{id, title, foreground}]}");
    return;
  }
  auto responder = invocation.responder;
  auto state = state_;
  app_->backend().notifications().server_info([responder, state, parsed](Result<NotificationServerInfo> info) {
    if (!info) {
      responder->reject(info.error().message);
      return;
    }
    if (!info->actions) {
      responder->reject("the notification server shows no actions");
      return;
    }
    std::lock_guard lock(state->mutex);
    // A type with a known id replaces the old one, and types missing from this call remain.
    // Notifications already shown refer to their type by id, so their default action follows the
    // new definition.
    for (const auto& type : parsed) state->action_types[type.id] = type;
    responder->resolve(nullptr);
  });
}

void NotificationFacility::register_listener(Invocation& invocation) {
  ArgReader args(invocation);
  auto event = args.text("event");
  if (!event) return;
  if (*event != "actionPerformed") {
    reject_arg(invocation, "event", "the notification facility has no event \"" + *event + "\"");
    return;
  }
  auto handler = args.channel("handler");
  if (!handler) return;
  {
    std::lock_guard lock(state_->mutex);
    // Listeners add up: registering twice from one page delivers each action twice.
    state_->listeners.push_back({invocation.window_label, *handler});
  }
  invocation.responder->resolve(nullptr);
}

void NotificationFacility::page_reloaded(std::string_view window_label) {
  // The new page numbers its callbacks afresh: old handles would reach strangers.
  std::lock_guard lock(state_->mutex);
  // Only listeners go. Action types and posted notifications stay, so a listener registered by the
  // new page still hears actions on older notifications.
  std::erase_if(state_->listeners, [&](const State::Listener& l) { return l.window_label == window_label; });
}

}  // namespace qv::fw
