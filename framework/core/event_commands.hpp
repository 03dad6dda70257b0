// The framework's own event commands for the page: listen, unlisten, emit, emit_to.
#pragma once

#include <string_view>

#include "invoke.hpp"

namespace qv::fw {

class App;

// Answers "plugin:event|<command>"; false for a command it does not have.
bool handle_event_command(App& app, std::string_view command, Invocation& invocation);

}  // namespace qv::fw
