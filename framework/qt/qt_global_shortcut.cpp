/*
 * Tries X11 first; off X11 that yields null and the portal takes over.
 */
#include "qt_global_shortcut.hpp"

namespace qv::fw::qt {

std::unique_ptr<GlobalShortcutService> make_global_shortcuts() {
  if (auto x11 = make_x11_shortcuts()) return x11;
  return make_portal_shortcuts(QDBusConnection::sessionBus());
}

}  // namespace qv::fw::qt
