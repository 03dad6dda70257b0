// Global shortcuts on Linux: X11 passive key grabs on an X11 session, the desktop
// portal's GlobalShortcuts interface where there is one (Wayland), and otherwise
// a clear refusal.
#pragma once

#include <QDBusConnection>
#include <memory>

#include "framework/core/global_shortcut_service.hpp"

namespace qv::fw::qt {

// Needs the Qt application to exist.
std::unique_ptr<GlobalShortcutService> make_global_shortcuts();

// The X11 half, when the application runs on an X11 display; null otherwise.
std::unique_ptr<GlobalShortcutService> make_x11_shortcuts();
// The portal half over `bus`; every grab fails when the portal lacks the interface.
std::unique_ptr<GlobalShortcutService> make_portal_shortcuts(QDBusConnection bus);

}  // namespace qv::fw::qt
