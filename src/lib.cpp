#include "lib.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "framework/core/facilities.hpp"
#include "src/commands.hpp"
#include "src/setup.hpp"
#include "src/updater_install.hpp"

namespace qv::shell {

namespace {
// A fatal failure is reported as a single line; a cause may carry line breaks.
std::string one_line(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}
}  // namespace

// After an update the new program takes this process's place; the old one has
// shut down cleanly by now, so nothing of it is lost.
[[noreturn]] void start_instead(const fw::App::RestartRequest& restart) {
  std::vector<std::string> argv = {restart.executable.string()};
  argv.insert(argv.end(), restart.arguments.begin(), restart.arguments.end());
  std::vector<char*> raw;
  for (auto& arg : argv) raw.push_back(arg.data());
  raw.push_back(nullptr);
  execv(raw[0], raw.data());
  const std::string cause = std::strerror(errno);
  // The old program goes back in place, so the next start still finds one.
  auto restored = restore_previous_executable(restart.executable);
  fw::die(one_line("error: the updated program could not be started: " + cause +
                   (restored ? "; the previous program was put back" : "; " + restored.error().message)),
          kExitFatal);
}

fw::Builder make_builder() {
  auto builder = fw::Builder::default_builder();
  builder.facility(std::make_unique<fw::DeepLinkFacility>());
  builder.facility(std::make_unique<fw::NotificationFacility>());
  builder.facility(std::make_unique<fw::GlobalShortcutFacility>());
  builder.facility(std::make_unique<fw::AutostartFacility>(std::vector<std::string>{kHiddenFlag}));
  builder.facility(std::make_unique<fw::UpdaterFacility>());
  builder.invoke_handler(dispatch_invoke);
  builder.setup(setup_app);
  builder.on_window_event(handle_window_event);
  return builder;
}

void run(const fw::ProcessInfo& process, Startup startup) {
  // Started: a program an update kept beside this one is no longer needed.
  if (!process.exe_path.empty()) discard_previous_executable(process.exe_path);
  auto builder = make_builder();

  std::optional<fw::Context> context;
  auto outcome = fw::run_on_thread_with_stack("context-build", startup.context_stack_bytes,
                                              [&] { context = startup.build_context(); });
  if (outcome.outcome == fw::ThreadOutcome::NotStarted) fw::die("unable to create thread with 8MiB stack", kExitFatal);
  if (outcome.outcome == fw::ThreadOutcome::Failed || !context)
    fw::die(one_line("error: the generated application context failed during creation: " + outcome.failure),
            kExitFatal);

  auto app = builder.build(startup.make_backend(), std::move(*context), process);
  if (!app) fw::die(one_line("error while running the application: " + app.error().message), kExitFatal);
  int code = app.value()->run();
  app.value()->backend().shutdown();
  if (auto restart = app.value()->restart_request()) start_instead(*restart);
  fw::exit_process(code);
}

}  // namespace qv::shell
