#include "qt_profile_closing.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

namespace qv::fw::qt {

bool run_events_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The main loop has ended by now; its events still run here, the engine's
    // among them. What is awaited may come from other threads without an event.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

bool local_storage_open(const QString& storage_path) {
  const std::string database = (storage_path + "/Local Storage/").toStdString();
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code unreadable;
    const std::string target = std::filesystem::read_symlink(it->path(), unreadable).string();
    if (!unreadable && target.starts_with(database)) return true;
  }
  return false;
}

}  // namespace qv::fw::qt
