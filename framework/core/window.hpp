// A platform window with its web view. Every operation may be called from the
// event-loop thread; backends post to the loop when called elsewhere.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "json.hpp"
#include "permission.hpp"

#include "result.hpp"

namespace qv::fw {

class App;

enum class Attention { Informational, Critical };

// Events the framework emits to a window's listeners (page listeners with the
// target {kind: "Window", label} and those with {kind: "Any"}) when the window
// changes:
//   "window://focus"    the window gained the focus; payload null
//   "window://blur"     the window lost the focus; payload null
//   "window://resized"  new inner size in physical pixels; payload {"width", "height"}
//   "window://moved"    new position; payload {"x", "y"}
inline constexpr const char* kWindowFocusEvent = "window://focus";
inline constexpr const char* kWindowBlurEvent = "window://blur";
inline constexpr const char* kWindowResizedEvent = "window://resized";
inline constexpr const char* kWindowMovedEvent = "window://moved";

struct WindowEvent {
  // PageLoaded: the main frame finished loading a page of the application's
  // origin. PagePainted: that page has since painted a frame, which a page in
  // a window that is not shown never does. PageGone: the page's render
  // process ended abnormally (crashed, killed, out of memory); the window
  // shows no page until one is loaded again.
  enum class Kind { CloseRequested, Focused, Resized, Moved, Destroyed, PageLoaded, PagePainted, PageGone };
  Kind kind;
  bool focused = false;        // Focused
  int width = 0, height = 0;   // Resized, physical pixels
  int x = 0, y = 0;            // Moved
  // Only for CloseRequested: keeps the window from being destroyed.
  std::function<void()> prevent_close;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual std::string label() const = 0;
  // The application that owns the window.
  virtual App& app() = 0;

  virtual Result<bool> is_visible() = 0;
  virtual Result<bool> is_focused() = 0;
  virtual Result<bool> is_minimized() = 0;
  virtual Result<bool> is_maximized() = 0;

  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status minimize() = 0;
  virtual Status unminimize() = 0;
  virtual Status toggle_maximize() = 0;
  virtual Status set_focus() = 0;
  virtual Status start_dragging() = 0;
  virtual Status request_user_attention(Attention) = 0;
  // Raises a close request, which the window-event handlers may prevent.
  virtual Status close() = 0;

  // The page's current address, for origin checks.
  virtual std::string page_url() = 0;

  // Calls the page-side callback `callback_id` with `payload`. Messages reach the
  // page in the order they were sent, from whatever thread.
  virtual Status send_to_page(std::uint64_t callback_id, const Json& payload) = 0;

  // Answers the page's permission requests from now on, on the loop thread.
  virtual Status set_permission_handler(PermissionHandler handler) = 0;
};

}  // namespace qv::fw
