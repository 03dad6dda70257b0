// The framework's own application commands for the page, "plugin:app|<command>":
//   name -> the package's name, version -> its version text,
//   identifier -> the application identifier.
// Every other application command is not implemented.
#pragma once

#include <string>
#include <string_view>

#include "framework/core/context.hpp"
#include "framework/core/invoke.hpp"

namespace qv::fw {

class App;

std::string version_text(const SemanticVersion& version);
bool handle_app_command(App& app, std::string_view command, Invocation& invocation);

}  // namespace qv::fw
