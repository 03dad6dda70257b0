// A page callback handle passed as a command argument: the shell sends it
// messages (shortcut presses, notification actions) for as long as it needs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "json.hpp"
#include "result.hpp"
#include "window.hpp"

namespace qv::fw {

class Channel {
 public:
  Channel(std::weak_ptr<Window> window, std::uint64_t id) : window_(std::move(window)), id_(id) {}
  std::uint64_t id() const { return id_; }
  Status send(const Json& message) const {
    auto window = window_.lock();
    if (!window) return make_error("the window of this channel is gone");
    return window->send_to_page(id_, message);
  }

 private:
  std::weak_ptr<Window> window_;
  std::uint64_t id_;
};

}  // namespace qv::fw
