/*
 * Answers three read-only queries from the app's context and returns false, with the responder
 * untouched, for any other command.
 */
#include "app_commands.hpp"

#include "framework/core/app.hpp"

namespace qv::fw {

std::string version_text(const SemanticVersion& version) {
  std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                     std::to_string(version.patch);
  // Empty parts leave out their separator too: 1.2.3 with pre-release "beta.1" and build "7" gives
  // "1.2.3-beta.1+7", without them "1.2.3".
  if (!version.pre_release.empty()) text += "-" + version.pre_release;
  if (!version.build.empty()) text += "+" + version.build;
  return text;
}

bool handle_app_command(App& app, std::string_view command, Invocation& invocation) {
  const Context& context = app.context();
  if (command == "name") invocation.responder->resolve(context.package.name);
  else if (command == "version") invocation.responder->resolve(version_text(context.package.version));
  else if (command == "identifier") invocation.responder->resolve(context.identifier);
  else return false;
  return true;
}

}  // namespace qv::fw
