#include "lib.hpp"

#include <cstdio>
#include <optional>
#include <string>

#include "framework/core/facilities.hpp"
#include "framework/core/process.hpp"
#include "src/commands.hpp"
#include "src/handover_protocol.hpp"
#include "src/handover_report.hpp"
#include "src/handover_watch.hpp"
#include "src/setup.hpp"
#include "src/updater_staged_copies.hpp"
#include "src/updater_version_probe.hpp"

namespace qv::shell {

fw::Builder make_builder() {
  auto builder = fw::Builder::default_builder();
  builder.facility(std::make_unique<fw::DeepLinkFacility>());
  builder.facility(std::make_unique<fw::NotificationFacility>());
  builder.facility(std::make_unique<fw::GlobalShortcutFacility>());
  builder.facility(std::make_unique<fw::AutostartFacility>(std::vector<std::string>{kHiddenFlag}));
  builder.facility(std::make_unique<fw::UpdaterFacility>());
  builder.invoke_handler(dispatch_invoke);
  builder.setup([](fw::App& app) {
    auto status = setup_app(app);
    if (status) report_started(app);
    // Copies of a package an earlier install left when it was cut short; the
    // running instance is the only one that installs. Here, before any command
    // of the page runs, so an install of this process is never mistaken for one.
    if (status && !app.process().exe_path.empty()) (void)remove_stale_staged_copies(app.process().exe_path);
    return status;
  });
  builder.on_window_event(handle_window_event);
  builder.on_window_event([](fw::Window& window, fw::WindowEvent& event) { report_window_event(window.app(), event); });
  return builder;
}

void run(const fw::ProcessInfo& process, Startup startup) {
  // Asked by an update before it lets this program take its place: the answer
  // comes before anything else is started.
  if (is_version_probe(process.argv)) {
    std::fputs((startup.version + "\n").c_str(), stdout);
    std::fflush(stdout);
    fw::exit_process(0);
  }
  // Started, and not by an update that watches: a hand-over left unfinished
  // is watched from here, the same way.
  if (!take_started_channel() && !process.exe_path.empty() && hand_over_left_unfinished(process.exe_path))
    start_instead({process.exe_path, process.argv.empty() ? std::vector<std::string>{}
                                                          : std::vector<std::string>(process.argv.begin() + 1, process.argv.end())},
                  {}, true);
  auto builder = make_builder();

  std::optional<fw::Context> context;
  auto outcome = fw::run_on_thread_with_stack("context-build", startup.context_stack_bytes,
                                              [&] { context = startup.build_context(); });
  if (outcome.outcome == fw::ThreadOutcome::NotStarted) fw::die("unable to create thread with 8MiB stack", kExitFatal);
  if (outcome.outcome == fw::ThreadOutcome::Failed || !context)
    fw::die("error: the generated application context failed during creation: " + outcome.failure, kExitFatal);

  auto app = builder.build(startup.make_backend(), std::move(*context), process);
  if (!app) fw::die("error while running the application: " + app.error().message, kExitFatal);
  int code = app.value()->run();
  app.value()->backend().shutdown();
  if (auto restart = app.value()->restart_request()) start_instead(*restart);
  fw::exit_process(code);
}

}  // namespace qv::shell
