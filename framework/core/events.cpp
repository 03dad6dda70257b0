/*
 * Keeps a list of listeners under one mutex and calls those that match an emitted event. Both emit
 * forms go through deliver, which checks the name, copies the matching handlers under the lock and
 * then calls them in registration order on the emitting thread. Ids come from one counter shared
 * by all names, starting at 1.
 */
#include "events.hpp"

#include <algorithm>

namespace qv::fw {

bool is_valid_event_name(std::string_view name) {
  // all_of is true for an empty range, so the empty name needs its own refusal.
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

static Error invalid_name_error() {
  return make_error(
      "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
}

Result<std::uint64_t> EventBus::listen(std::string_view name, EventTarget target, Handler handler) {
  if (!is_valid_event_name(name)) return invalid_name_error();
  std::lock_guard lock(mutex_);
  std::uint64_t id = next_id_++;
  listeners_.push_back({id, std::string(name), std::move(target), std::move(handler)});
  return id;
}

void EventBus::unlisten(std::string_view name, std::uint64_t id) {
  std::lock_guard lock(mutex_);
  // Name and id must both match; a right id under another name removes nothing.
  std::erase_if(listeners_, [&](const Listener& l) { return l.id == id && l.name == name; });
}

Status EventBus::emit(std::string_view name, const Json& payload) { return deliver(nullptr, name, payload); }

Status EventBus::emit_to(std::string_view label, std::string_view name, const Json& payload) {
  std::string target(label);
  return deliver(&target, name, payload);
}

std::size_t EventBus::listener_count(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return std::count_if(listeners_.begin(), listeners_.end(), [&](const Listener& l) { return l.name == name; });
}

Status EventBus::deliver(const std::string* label, std::string_view name, const Json& payload) {
  if (!is_valid_event_name(name)) return invalid_name_error();
  // These are copies, so a handler removed after the lock is released can still get this one
  // event.
  std::vector<Handler> handlers;
  {
    std::lock_guard lock(mutex_);
    for (const auto& l : listeners_) {
      if (l.name != name) continue;
      // A null label means a plain emit. With label "main", listeners for Any and for Window
      // "main" are called, while one for Window "tray" is skipped.
      bool targeted = !label || l.target.kind == EventTarget::Kind::Any || l.target.label == *label;
      if (targeted) handlers.push_back(l.handler);
    }
  }
  // Handlers run outside the lock so they may listen or emit themselves.
  for (auto& handler : handlers) handler(name, payload);
  return {};
}

}  // namespace qv::fw
