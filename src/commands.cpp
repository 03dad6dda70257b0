/*
 * Routes a page's command to the tray, transfer or update code, stopping at the first that takes
 * it. The tray command is handled here: it reads its arguments, then changes the menu step by step
 * and answers once.
 */
#include "commands.hpp"

#include "framework/core/args.hpp"
#include "framework/core/log.hpp"
#include "src/transfer_commands.hpp"
#include "src/tray.hpp"
#include "src/updater.hpp"

namespace qv::shell {

bool dispatch_invoke(fw::Invocation& invocation) {
  if (invocation.command == "sync_tray_menu_state") {
    sync_tray_menu_state(invocation);
    return true;
  }
  if (dispatch_transfer_command(invocation)) return true;
  if (dispatch_update_command(invocation)) return true;
  return false;
}

void sync_tray_menu_state(fw::Invocation& invocation) {
  fw::ArgReader args(invocation);
  // Every argument is read before the menu is touched, so an unusable one changes nothing.
  auto state = args.state<TrayMenuState>();
  if (!state) return;
  auto authenticated = args.boolean("isAuthenticated");
  if (!authenticated) return;
  auto presence = args.text("presencePreference");
  if (!presence) return;
  // Optional: a page that does not name its language leaves the texts as they are.
  std::optional<std::string> language;
  if (args.has("language")) {
    language = args.text("language");
    if (!language) return;
  }

  fw::Status status = state->presence_submenu->set_enabled(*authenticated);
  // Each step runs only if the one before succeeded. The first failure is kept for the answer, and
  // changes already made stay.
  if (status) status = state->logout->set_enabled(*authenticated);
  if (status) status = apply_presence_to_tray(*state, *presence);
  if (status && language) {
    if (const TrayTexts* texts = tray_texts(*language)) {
      status = apply_texts_to_tray(*state, *texts);
    } else {
      // An unknown language is only logged; the command still resolves.
      fw::log::warn("app_lib", "unknown interface language received: " + *language);
    }
  }
  if (!status) {
    invocation.responder->reject(kTrayUpdateFailed);
    return;
  }
  invocation.responder->resolve(nullptr);
}

}  // namespace qv::shell
