#include "handover_report.hpp"

#include <cstdio>
#include <mutex>
#include <thread>

#include "src/handover_protocol.hpp"
#include "src/lib.hpp"
#include "src/setup.hpp"
#include "src/updater_replace.hpp"

namespace qv::shell {

void report_started(fw::App& app) {
  // Whoever replaced this program watches its words until it is healthy.
  // The program it kept stays: that process removes it then, and until then
  // may still put it back.
  app.post([] { announce_started(); });
}

void report_window_event(fw::App& app, const fw::WindowEvent& event) {
  // Its page died before the program was healthy: it ends with a failure, so
  // whoever watches puts the previous program back at once.
  if (event.kind == fw::WindowEvent::Kind::PageGone) {
    if (!forgo_health()) return;
    std::fputs("error: the page's render process ended before the updated program was healthy\n", stderr);
    app.exit(kExitFatal);
    return;
  }
  // The page has painted (or, in a window started hidden, loaded): once it has
  // stayed up a few seconds more the program is healthy, and whoever watches
  // the hand-over may let go.
  static std::once_flag once;
  const bool hidden_start = has_hidden_flag(app.process().argv);
  const bool first_screen = event.kind == fw::WindowEvent::Kind::PagePainted ||
                            (hidden_start && event.kind == fw::WindowEvent::Kind::PageLoaded);
  if (!first_screen || !has_started_channel()) return;
  std::call_once(once, [&app] {
    announce_painted();
    // Said out of turn it does not count, and neither will 'H'.
    const auto healthy = healthy_from();
    if (!healthy) return;
    std::thread([executable = app.process().exe_path, healthy = *healthy] {
      std::this_thread::sleep_until(healthy + kHealthyMargin);
      // Nobody watches any more (its old process was killed): healthy, so the
      // kept program goes here.
      if (announce_healthy() == HealthyHeard::WatcherGone && !executable.empty())
        discard_previous_executable(executable);
    }).detach();
  });
}

}  // namespace qv::shell
