/*
 * Prepares permissions and the tray at start-up, and conceals the main window in the same way for
 * a hidden start and for a close request. The tray is set up before a hidden start conceals the
 * window, because concealment asks it whether a host is available.
 */
#include "setup.hpp"

#include "src/microphone.hpp"
#include "src/tray.hpp"

namespace qv::shell {

bool has_hidden_flag(const std::vector<std::string>& argv) {
  for (const auto& arg : argv)
    if (arg == kHiddenFlag) return true;
  return false;
}

fw::Status conceal_window(fw::App& app, fw::Window& window) {
  return app.tray().host_available() ? window.hide() : window.minimize();
}

fw::Status setup_app(fw::App& app) {
  configure_microphone_permissions(app);
  if (auto status = setup_tray(app); !status) return status;
  if (has_hidden_flag(app.process().argv)) {
    if (auto window = app.window(kMainWindow)) (void)conceal_window(app, *window);
  }
  return {};
}

void handle_window_event(fw::Window& window, fw::WindowEvent& event) {
  if (event.kind != fw::WindowEvent::Kind::CloseRequested) return;
  // The window is never destroyed: the process keeps running in the tray.
  (void)conceal_window(window.app(), window);
  // Closing is prevented even when concealing failed; the window then simply stays open.
  if (event.prevent_close) event.prevent_close();
}

}  // namespace qv::shell
