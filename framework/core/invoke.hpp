// A command invocation from the page and the one answer it gets.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>
#include <functional>
#include <memory>
#include <string>

#include "json.hpp"

namespace qv::fw {

class App;

// Answers an invocation at most once, from any thread. The backend behind it
// carries the answer to the page on the event loop.
class Responder {
 public:
  explicit Responder(std::function<void(bool ok, Json value)> deliver) : deliver_(std::move(deliver)) {}
  void resolve(Json value) { answer(true, std::move(value)); }
  void reject(Json value) { answer(false, std::move(value)); }
  bool answered() const { return answered_.load(); }

 private:
  void answer(bool ok, Json value) {
    if (answered_.exchange(true)) return;
    deliver_(ok, std::move(value));
  }
  std::function<void(bool, Json)> deliver_;
  std::atomic<bool> answered_{false};
};

struct Invocation {
  std::string command;       // "open_external_url" or "plugin:<facility>|<command>"
  Json args = Json::object();  // camelCase keys
  std::string window_label;  // the calling window
  std::string origin;        // the calling page's origin
  std::shared_ptr<Responder> responder;
  App* app = nullptr;
  // Byte values sent beside the arguments; an argument {"$bytes": n} names the
  // n-th. Empty when the transport could not decode one.
  std::vector<std::optional<std::vector<std::uint8_t>>> attachments;
};

// The application's command handler. Returns false when it does not know the
// command, so the framework can answer "command not found".
using Dispatcher = std::function<bool(Invocation&)>;

}  // namespace qv::fw
