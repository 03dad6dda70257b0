// The platform half of global shortcuts: a key combination that reports its
// presses and releases while any application has the focus.
// Linux: an X11 passive grab, or the desktop portal's GlobalShortcuts on Wayland.
#pragma once

#include <functional>

#include "accelerator.hpp"
#include "result.hpp"

namespace qv::fw {

enum class ShortcutState { Pressed, Released };

class GlobalShortcutService {
 public:
  using Handler = std::function<void(ShortcutState)>;
  virtual ~GlobalShortcutService() = default;
  // Takes the combination for this process. Fails when the system refuses it
  // (another client holds it, a key the keyboard lacks, no way to grab at all).
  // `done` may run before the call returns or later on the event loop.
  virtual void grab(const Accelerator& accelerator, Handler handler, std::function<void(Status)> done) = 0;
  virtual void release(const Accelerator& accelerator) = 0;
};

}  // namespace qv::fw
