/*
 * Turns the page's start-at-sign-in commands into calls on the platform's autostart service,
 * passing it an entry built afresh from the app's context for each command.
 */
#include "autostart.hpp"

#include "framework/core/app.hpp"

namespace qv::fw {

Status AutostartFacility::init(App& app, const Json&) {
  app_ = &app;
  return {};
}

AutostartEntry AutostartFacility::entry() const {
  // Reads through app_, so init must have run first.
  const Context& context = app_->context();
  return {context.product_name, context.identifier, app_->process().exe_path, launch_args_};
}

bool AutostartFacility::handle(std::string_view command, Invocation& invocation) {
  AutostartService& service = app_->backend().autostart();
  const AutostartEntry wanted = entry();
  if (command == "is_enabled") {
    auto enabled = service.is_enabled(wanted);
    if (enabled) invocation.responder->resolve(enabled.value());
    else invocation.responder->reject(enabled.error().message);
    return true;
  }
  if (command != "enable" && command != "disable") return false;
  // Just enabling needs the program path. Disabling and querying still reach the service when it
  // is empty.
  if (command == "enable" && wanted.program.empty()) {
    invocation.responder->reject("the program's own path is unknown");
    return true;
  }
  Status status = command == "enable" ? service.enable(wanted) : service.disable(wanted);
  if (status) invocation.responder->resolve(nullptr);
  else invocation.responder->reject(status.error().message);
  return true;
}

}  // namespace qv::fw
