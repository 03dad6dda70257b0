// The event bus: named events with JSON payloads, delivered to listeners that
// target every window (Any) or one window by label.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "json.hpp"
#include "result.hpp"

namespace qv::fw {

// Event names are made of ASCII letters, digits, '-', '/', ':' and '_'.
bool is_valid_event_name(std::string_view name);

struct EventTarget {
  enum class Kind { Any, Window };
  Kind kind = Kind::Any;
  std::string label;  // for Kind::Window
};

class EventBus {
 public:
  using Handler = std::function<void(std::string_view name, const Json& payload)>;

  Result<std::uint64_t> listen(std::string_view name, EventTarget target, Handler handler);
  void unlisten(std::string_view name, std::uint64_t id);
  // Every listener of `name`, whatever its target.
  Status emit(std::string_view name, const Json& payload);
  // Listeners of `name` that target any window or the window `label`.
  Status emit_to(std::string_view label, std::string_view name, const Json& payload);
  std::size_t listener_count(std::string_view name) const;

 private:
  struct Listener {
    std::uint64_t id;
    std::string name;
    EventTarget target;
    Handler handler;
  };
  Status deliver(const std::string* label, std::string_view name, const Json& payload);

  mutable std::mutex mutex_;
  std::uint64_t next_id_ = 1;
  std::vector<Listener> listeners_;
};

}  // namespace qv::fw
