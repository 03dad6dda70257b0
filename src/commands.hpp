// The shell's command dispatcher: the page's native commands by name.
#pragma once

#include "framework/core/invoke.hpp"

namespace qv::shell {

inline constexpr const char* kTrayUpdateFailed = "Tray menüsü güncellenemedi.";

// Returns false for a name the shell does not have; the framework answers it.
bool dispatch_invoke(fw::Invocation& invocation);

// Runs on the event-loop thread inside the dispatcher.
void sync_tray_menu_state(fw::Invocation& invocation);

}  // namespace qv::shell
