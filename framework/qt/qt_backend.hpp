// The Linux backend: Qt 6 WebEngine for the view, Qt widgets for the window,
// QSystemTrayIcon for the tray. Nothing outside framework/qt sees a Qt type.
#pragma once

#include <memory>

#include "framework/core/backend.hpp"
#include "framework/core/process.hpp"

namespace qv::fw::qt {

inline constexpr const char* kScheme = "quorvel-app";
inline constexpr const char* kOrigin = "quorvel-app://localhost";

// Registers the application scheme and creates the Qt application; call once,
// on the thread that will run the loop.
std::unique_ptr<Backend> make_backend(const ProcessInfo& process);

}  // namespace qv::fw::qt
