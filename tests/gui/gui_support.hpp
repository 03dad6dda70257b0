// Support for tests of the real binary under an X display: child processes with
// their own XDG folders, the program's top-level window read with Xlib, a private
// D-Bus session, and a test tray host (sni_host.py) that speaks to the tray item.
#pragma once

#include <sys/types.h>

struct _XDisplay;

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/json.hpp"

namespace qv::gui {

using namespace std::chrono_literals;

// Waits are generous: several engines may be starting side by side.
inline constexpr std::chrono::milliseconds kStartTimeout = 90s;
inline constexpr std::chrono::milliseconds kChangeTimeout = 30s;

// Polls `condition` until it holds or `timeout` passes.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kChangeTimeout);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A process this test started, in a process group of its own so that the helper
// processes it starts end with it.
class Child {
 public:
  struct Options {
    std::vector<std::string> argv;
    std::map<std::string, std::string> env;  // set or replaced
    std::vector<std::string> unset_env;
    bool pipe_stdin = false;
    bool pipe_stdout = false;
    std::filesystem::path output_file;  // stdout (unless piped) and stderr; empty: inherited
  };

  explicit Child(const Options& options);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  bool alive();
  // The exit code once it ended by itself within `timeout`; nullopt otherwise
  // (also when a signal ended it).
  std::optional<int> wait_exit(std::chrono::milliseconds timeout);
  std::string describe_end() const;
  void stop();

  bool write_line(const std::string& line);
  std::optional<std::string> read_line(std::chrono::milliseconds timeout);

 private:
  void reap(bool block);
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  std::string buffered_;
};

// The program's top-level window as the X server sees it.
struct TopLevel {
  unsigned long id = 0;
  bool mapped = false;   // viewable
  int width = 0, height = 0;
  bool initial_state_iconic = false;  // WM_HINTS
  std::vector<std::string> net_wm_state;
  bool has_net_wm_state(const std::string& atom) const;
};

class XServer {
 public:
  XServer();  // the display named by DISPLAY
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  bool connected() const { return display_ != nullptr; }

  // A child of the root window with _NET_WM_PID `pid` and the window name `title`.
  std::optional<TopLevel> find(pid_t pid, const std::string& title);
  bool exists(unsigned long window);
  // What a window manager sends when the user closes a window.
  void send_delete_window(unsigned long window);
  // From now on, client messages sent to the root window (requests to the window
  // manager) are kept; `iconify_requested` reads them.
  void watch_window_manager_requests();
  bool iconify_requested(unsigned long window);

 private:
  std::vector<std::string> atom_names(unsigned long window, const char* property);
  ::_XDisplay* display_ = nullptr;
  std::vector<unsigned long> iconify_requests_;
};

// A private session bus, for tests that must not meet another tray host.
class DbusSession {
 public:
  DbusSession();
  bool started() const { return !address_.empty(); }
  const std::string& address() const { return address_; }

 private:
  std::unique_ptr<Child> daemon_;
  std::string address_;
};

// Whether the bus at `address` has a tray watcher.
bool bus_has_tray_watcher(const std::string& address);

// The test tray host. Every request answers {"ok": bool, ...}.
class SniHost {
 public:
  explicit SniHost(const std::string& bus_address);
  bool ready() const { return ready_; }
  fw::Json request(const fw::Json& command);

  bool wait_for_item(std::chrono::milliseconds timeout = kStartTimeout);
  fw::Json props();
  bool activate();
  fw::Json menu();
  // Finds the menu entry labelled `label` in the item's exported menu and clicks
  // it as a host would; answers {"ok": true, "id": <its dbusmenu id>}, or the error.
  fw::Json click_menu_item(const std::string& label);

 private:
  std::unique_ptr<Child> process_;
  bool ready_ = false;
};

// The real program, started with its own data, cache, config and runtime folders.
class Quorvel {
 public:
  explicit Quorvel(std::vector<std::string> args, std::optional<std::string> bus_address = std::nullopt);
  Child& process() { return *process_; }
  pid_t pid() const { return process_->pid(); }
  // The end of what the program wrote, for failure messages.
  std::string output_tail() const;

 private:
  TempDir home_;
  std::unique_ptr<Child> process_;
};

// Why the tests of the real binary cannot run here, or empty when they can.
std::string missing_display_reason();
std::string missing_tray_tools_reason();

}  // namespace qv::gui
