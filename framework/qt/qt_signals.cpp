/*
 * Turns a termination signal into a call on the event loop: the handler only writes a byte to one
 * end of a socket pair, and a notifier on the other end runs the callback.
 */
#include "qt_signals.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

namespace qv::fw::qt {

namespace {
int signal_pipe[2] = {-1, -1};

// Only async-signal-safe work here: one byte into the pipe the loop watches.
void on_termination(int) {
  const char byte = 1;
  [[maybe_unused]] auto written = ::write(signal_pipe[1], &byte, 1);
}
}  // namespace

void handle_termination_signals(std::function<void()> on_signal) {
  // The pair doubles as the installed mark, so a second call returns here and its callback is
  // dropped.
  if (signal_pipe[0] != -1) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_pipe) != 0) return;
  auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, on_signal = std::move(on_signal)] {
    char byte;
    [[maybe_unused]] auto got = ::read(signal_pipe[0], &byte, 1);
    notifier->setEnabled(false);  // one clean exit is enough
    on_signal();
  });
  // Installed last, since the handler writes into the pair.
  struct sigaction action {};
  action.sa_handler = on_termination;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
}

}  // namespace qv::fw::qt
