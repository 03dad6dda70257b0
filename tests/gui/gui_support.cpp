/*
 * Starts the real program and its helpers as child processes and observes them from outside,
 * through X11, D-Bus and their output. Child is the base: the private bus, the tray host and the
 * program each own one, and talk to it, where needed, in lines over pipes. A test usually starts a
 * bus, passes its address to the tray host and the program, then polls with eventually until a
 * window or tray item appears. Failures come back as empty or false results and not as exceptions,
 * so check started(), ready() or connected() first.
 */
#include "gui_support.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace qv::gui {

// The condition is tested before the clock, so it runs at least once even with a zero timeout, and
// once more after the last sleep. A slow condition can overrun the timeout by its own duration.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(100ms);
  }
}

// ---- temporary folders ----

TempDir::TempDir() {
  // mkdtemp replaces the X characters in place, so it needs a writable buffer. If it fails the
  // path stays empty, and the destructor then removes nothing.
  std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-gui-XXXXXX").string();
  if (char* made = mkdtemp(pattern.data())) path_ = made;
}

TempDir::~TempDir() {
  // The overload with an error code reports failures without throwing, as a destructor must not
  // throw.
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

// ---- child processes ----

Child::Child(const Options& options) {
  // The child starts from this process's environment. A map keeps one entry per name, so an
  // override replaces the inherited value and does not sit beside it.
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    auto eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // Removal comes before setting, so a name listed in both ends up set.
  for (const auto& key : options.unset_env) env.erase(key);
  for (const auto& [key, value] : options.env) env[key] = value;
  // All strings are stored before any pointer to them is taken, since a growing vector moves its
  // strings and would leave the pointers dangling. The storage has to live until posix_spawn
  // returns.
  std::vector<std::string> env_storage;
  for (const auto& [key, value] : env) env_storage.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (auto& entry : env_storage) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_storage = options.argv;
  std::vector<char*> argv;
  for (auto& arg : argv_storage) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Close-on-exec keeps the original pipe ends out of the child; the copies made by dup2 lose the
  // flag and stay open. Otherwise the child would hold the write end of its own stdin and never
  // see it end.
  int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1};
  if (options.pipe_stdin && pipe2(in_pipe, O_CLOEXEC) == 0) {
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
  }
  if (options.pipe_stdout && pipe2(out_pipe, O_CLOEXEC) == 0) {
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  }
  if (!options.output_file.empty()) {
    const std::string file = options.output_file.string();
    // File actions run in the order they were added, so stderr is opened first and stdout then
    // copies it. Both share one file offset and their output stays in sequence.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (!options.pipe_stdout) posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child leader of a new group whose number is its own pid. stop() relies on
  // this when it signals -pid_.
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  // The program is given by path, with no search through PATH. On failure pid_ stays -1, which is
  // what started() tests.
  if (posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data()) == 0) pid_ = pid;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);

  // The parent gives up the child's ends. If it kept the write end of the output pipe, read_line
  // would never see the end of the stream after the child exits.
  if (in_pipe[0] >= 0) close(in_pipe[0]);
  if (out_pipe[1] >= 0) close(out_pipe[1]);
  stdin_fd_ = in_pipe[1];
  stdout_fd_ = out_pipe[0];
}

Child::~Child() {
  stop();
  if (stdin_fd_ >= 0) close(stdin_fd_);
  if (stdout_fd_ >= 0) close(stdout_fd_);
}

// A pid can be waited for only once, so this is the one place that does it, and the status is kept
// for wait_exit and describe_end. Once ended_ is set, later calls do nothing.
void Child::reap(bool block) {
  if (pid_ <= 0 || ended_) return;
  int status = 0;
  pid_t r = waitpid(pid_, &status, block ? 0 : WNOHANG);
  if (r == pid_) {
    ended_ = true;
    status_ = status;
  }
}

bool Child::alive() {
  reap(false);
  return pid_ > 0 && !ended_;
}

std::optional<int> Child::wait_exit(std::chrono::milliseconds timeout) {
  // alive() collects the status as a side effect, so status_ is filled in by the time the wait
  // succeeds.
  eventually([this] { return !alive(); }, timeout);
  if (!ended_ || !WIFEXITED(status_)) return std::nullopt;
  return WEXITSTATUS(status_);
}

// Being const, it does not look at the process again; it reports what the last alive(),
// wait_exit() or stop() found.
std::string Child::describe_end() const {
  if (!ended_) return "still running";
  if (WIFEXITED(status_)) return "exited with code " + std::to_string(WEXITSTATUS(status_));
  if (WIFSIGNALED(status_)) return std::string("ended by signal ") + strsignal(WTERMSIG(status_));
  return "ended";
}

void Child::stop() {
  if (pid_ <= 0) return;
  if (stdin_fd_ >= 0) {
    close(stdin_fd_);
    // Marked closed so the destructor does not close the same number again, which might by then
    // belong to another file.
    stdin_fd_ = -1;
  }
  if (!alive()) return;
  // A negative pid addresses the whole group, so helper processes get the signal too. The leader
  // has five seconds to end before it is killed.
  kill(-pid_, SIGTERM);
  if (!eventually([this] { return !alive(); }, 5s)) kill(-pid_, SIGKILL);
  // The blocking wait is short, as the process has either ended already or been sent a signal it
  // cannot ignore. It also keeps a zombie from staying behind.
  reap(true);
  // Helpers it left behind in its group (the engine's processes).
  kill(-pid_, SIGKILL);
}

// A pipe may take only part of the data, so the loop goes on from where the last write stopped and
// retries when a signal interrupts it.
bool Child::write_line(const std::string& line) {
  if (stdin_fd_ < 0) return false;
  std::string data = line + "\n";
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t n = write(stdin_fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// Reads arrive in arbitrary chunks, so what follows the first newline waits in buffered_ for the
// next call. From "a\nb" the caller gets "a", and "b" stays until its own newline arrives.
std::optional<std::string> Child::read_line(std::chrono::milliseconds timeout) {
  if (stdout_fd_ < 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (auto nl = buffered_.find('\n'); nl != std::string::npos) {
      std::string line = buffered_.substr(0, nl);
      buffered_.erase(0, nl + 1);
      return line;
    }
    // Worked out anew each round, so partial lines and interruptions cannot stretch the total
    // wait. Returning at zero also keeps a negative value from poll, which would take it as no
    // time limit.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd pfd{stdout_fd_, POLLIN, 0};
    int r = poll(&pfd, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return std::nullopt;
    char chunk[4096];
    ssize_t n = read(stdout_fd_, chunk, sizeof chunk);
    // At the end of the stream an unfinished last line is not returned; it stays in the buffer.
    if (n <= 0) return std::nullopt;
    buffered_.append(chunk, static_cast<std::size_t>(n));
  }
}

// ---- X11 ----

namespace {

// Windows come and go between listing and reading them; such errors are expected.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

// Xlib hands out 32-bit items as an array of unsigned long, 8 bytes each on 64-bit Linux, hence
// the cast to that type and not to a 32-bit one. A missing property, or one of another type, gives
// nullopt.
std::optional<unsigned long> cardinal_property(Display* d, Window w, const char* name) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::optional<unsigned long> value;
  if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data && count == 1 && format == 32)
    value = *reinterpret_cast<unsigned long*>(data);
  if (data) XFree(data);
  return value;
}

// The length is counted in 4-byte units, so at most 4096 bytes of the UTF-8 title are read. The
// older WM_NAME serves when that one is missing or empty.
std::string window_name(Display* d, Window w) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False,
                         XInternAtom(d, "UTF8_STRING", False), &type, &format, &count, &after, &data) == Success &&
      data && format == 8)
    name.assign(reinterpret_cast<char*>(data), count);
  if (data) XFree(data);
  if (name.empty()) {
    char* legacy = nullptr;
    if (XFetchName(d, w, &legacy) && legacy) {
      name = legacy;
      XFree(legacy);
    }
  }
  return name;
}

}  // namespace

bool TopLevel::has_net_wm_state(const std::string& atom) const {
  return std::find(net_wm_state.begin(), net_wm_state.end(), atom) != net_wm_state.end();
}

XServer::XServer() {
  // Xlib's default handler ends the process on any protocol error. The handler applies to the
  // whole process, not just to this display.
  XSetErrorHandler(ignore_x_errors);
  display_ = XOpenDisplay(nullptr);
}

XServer::~XServer() {
  if (display_) XCloseDisplay(display_);
}

std::vector<std::string> XServer::atom_names(unsigned long window, const char* property) {
  std::vector<std::string> out;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, window, XInternAtom(display_, property, False), 0, 64, False, XA_ATOM, &type,
                         &format, &count, &after, &data) == Success &&
      data && format == 32) {
    auto* atoms = reinterpret_cast<Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      if (char* name = XGetAtomName(display_, atoms[i])) {
        out.emplace_back(name);
        XFree(name);
      }
    }
  }
  if (data) XFree(data);
  return out;
}

// Windows are ruled out by pid, then by title, and one that vanishes midway is skipped. The first
// match ends the search, so a nullopt can mean "not yet" and callers can poll.
std::optional<TopLevel> XServer::find(pid_t pid, const std::string& title) {
  if (!display_) return std::nullopt;
  Window root_return, parent;
  Window* children = nullptr;
  unsigned int count = 0;
  std::optional<TopLevel> found;
  if (!XQueryTree(display_, DefaultRootWindow(display_), &root_return, &parent, &children, &count)) return found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    Window w = children[i];
    // Qt's group leader carries the name too, but no _NET_WM_PID.
    if (cardinal_property(display_, w, "_NET_WM_PID") != static_cast<unsigned long>(pid)) continue;
    if (window_name(display_, w) != title) continue;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, w, &attributes)) continue;
    TopLevel top;
    top.id = w;
    // Viewable is stricter than mapped: the window's ancestors must be mapped as well.
    top.mapped = attributes.map_state == IsViewable;
    top.width = attributes.width;
    top.height = attributes.height;
    if (XWMHints* hints = XGetWMHints(display_, w)) {
      // The field carries meaning only when its flag is set, so a window without the hint counts
      // as not iconic.
      top.initial_state_iconic = (hints->flags & StateHint) && hints->initial_state == IconicState;
      XFree(hints);
    }
    top.net_wm_state = atom_names(w, "_NET_WM_STATE");
    found = top;
  }
  if (children) XFree(children);
  return found;
}

bool XServer::exists(unsigned long window) {
  // The call returns 0 for a window that is gone, and the installed error handler swallows the
  // error this raises. Unlike find, this needs connected() to hold.
  XWindowAttributes attributes;
  XSync(display_, False);
  return XGetWindowAttributes(display_, window, &attributes) != 0;
}

void XServer::send_delete_window(unsigned long window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  // This only asks the program to close the window, so it may hide it or stay open instead;
  // nothing is destroyed from here.
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  // No reply is awaited, so without the flush the event could stay in Xlib's output buffer.
  XFlush(display_);
}

void XServer::watch_window_manager_requests() {
  // Requests to the window manager are sent to the root with the redirect mask
  // and a notify mask (Qt uses StructureNotify, others SubstructureNotify);
  // selecting the notify masks lets us read them without being a window manager.
  XSelectInput(display_, DefaultRootWindow(display_), StructureNotifyMask | SubstructureNotifyMask);
  // Waits until the server has handled the selection, so a request made right after this call is
  // not missed.
  XSync(display_, False);
}

// Empties the event queue without blocking and remembers each iconify request by window. Asking
// about one window therefore does not lose requests from another, and a request once seen stays
// true.
bool XServer::iconify_requested(unsigned long window) {
  const Atom change_state = XInternAtom(display_, "WM_CHANGE_STATE", False);
  while (XPending(display_)) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == ClientMessage && event.xclient.message_type == change_state &&
        event.xclient.data.l[0] == IconicState)
      iconify_requests_.push_back(event.xclient.window);
  }
  return std::find(iconify_requests_.begin(), iconify_requests_.end(), window) != iconify_requests_.end();
}

// ---- D-Bus ----

DbusSession::DbusSession() {
  Child::Options options;
  // Without forking, the daemon itself is the child that stop() ends. It prints its address to
  // descriptor 1, the piped stdout.
  options.argv = {"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"};
  options.pipe_stdout = true;
  // It complains about fd limits when it cannot raise them; nothing to act on.
  options.output_file = "/dev/null";
  daemon_ = std::make_unique<Child>(options);
  if (!daemon_->started()) return;
  // Reading the line also waits for the bus to come up. Without one the address stays empty and
  // started() is false.
  if (auto line = daemon_->read_line(20s)) address_ = *line;
}

bool bus_has_tray_watcher(const std::string& address) {
  Child::Options options;
  options.argv = {"/usr/bin/dbus-send",       "--session",
                  "--print-reply=literal",    "--dest=org.freedesktop.DBus",
                  "/org/freedesktop/DBus",    "org.freedesktop.DBus.NameHasOwner",
                  "string:org.kde.StatusNotifierWatcher"};
  options.env["DBUS_SESSION_BUS_ADDRESS"] = address;
  options.pipe_stdout = true;
  Child query(options);
  auto line = query.read_line(20s);
  // No answer counts as no watcher, so a bus that cannot be reached gives false too.
  return line && line->find("true") != std::string::npos;
}

SniHost::SniHost(const std::string& bus_address) {
  Child::Options options;
  options.argv = {"/usr/bin/python3", QV_SNI_HOST_SCRIPT};
  options.env["DBUS_SESSION_BUS_ADDRESS"] = bus_address;
  // Python buffers its output when it goes to a pipe, so answers could sit there while read_line
  // waits.
  options.env["PYTHONUNBUFFERED"] = "1";
  options.pipe_stdin = options.pipe_stdout = true;
  process_ = std::make_unique<Child>(options);
  if (!process_->started()) return;
  auto line = process_->read_line(20s);
  if (!line) return;
  auto hello = fw::Json::parse(*line, nullptr, false);
  // The first line is a greeting. value() throws on anything but an object, so the type is checked
  // first.
  ready_ = hello.is_object() && hello.value("ok", false);
}

// One line goes out and one comes back. Every failure is turned into an object with "ok" false, so
// callers can read that field without checking the type.
fw::Json SniHost::request(const fw::Json& command) {
  if (!process_->write_line(fw::dump_json(command))) return {{"ok", false}, {"error", "the host is gone"}};
  // Longer than the host's own call timeout, so its error text is what we see.
  auto line = process_->read_line(60s);
  if (!line) return {{"ok", false}, {"error", "the host did not answer"}};
  auto answer = fw::Json::parse(*line, nullptr, false);
  if (!answer.is_object()) return {{"ok", false}, {"error", "unreadable answer: " + *line}};
  return answer;
}

bool SniHost::wait_for_item(std::chrono::milliseconds timeout) {
  return eventually(
      [this] {
        auto answer = request({{"cmd", "items"}});
        // "items" is read only after "ok" holds; a failed request counts as not yet and is tried
        // again until the timeout.
        return answer.value("ok", false) && !answer["items"].empty();
      },
      timeout);
}

fw::Json SniHost::props() { return request({{"cmd", "props"}}); }

bool SniHost::activate() { return request({{"cmd", "activate"}}).value("ok", false); }

fw::Json SniHost::menu() { return request({{"cmd", "menu"}}); }

fw::Json SniHost::click_menu_item(const std::string& label) {
  return request({{"cmd", "click"}, {"label", label}});
}

// ---- the program ----

Quorvel::Quorvel(std::vector<std::string> args, std::optional<std::string> bus_address) {
  Child::Options options;
  // The home folder is declared before the process and so destroyed after it: the program has been
  // stopped by the time its folders are removed.
  options.argv = {QV_QUORVEL_BINARY};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  for (const char* folder : {"data", "cache", "config", "runtime"}) {
    std::filesystem::create_directories(home_.path() / folder);
  }
  // The XDG specification wants the runtime folder accessible to its owner alone, so the mode is
  // set outright and does not depend on the umask.
  std::filesystem::permissions(home_.path() / "runtime", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  options.env["XDG_DATA_HOME"] = (home_.path() / "data").string();
  options.env["XDG_CACHE_HOME"] = (home_.path() / "cache").string();
  options.env["XDG_CONFIG_HOME"] = (home_.path() / "config").string();
  options.env["XDG_RUNTIME_DIR"] = (home_.path() / "runtime").string();
  // The checks read X11 windows.
  options.env["QT_QPA_PLATFORM"] = "xcb";
  // A Turkish page, so the tray keeps the texts it is built with, which the checks name.
  options.env["LANG"] = "tr_TR.UTF-8";
  options.env["LANGUAGE"] = "tr";
  // Child passes on this process's environment, so these have to be taken out explicitly.
  options.unset_env = {"WAYLAND_DISPLAY", "QTWEBENGINE_REMOTE_DEBUGGING"};
  // Without an address the program uses whatever session bus this process inherited.
  if (bus_address) options.env["DBUS_SESSION_BUS_ADDRESS"] = *bus_address;
  options.output_file = home_.path() / "output.log";
  process_ = std::make_unique<Child>(options);
}

std::string Quorvel::output_tail() const {
  std::ifstream in(home_.path() / "output.log");
  std::stringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  // Keeps the last 3000 bytes: of 3200, the first 200 give way to the dots.
  if (text.size() > 3000) text = "..." + text.substr(text.size() - 3000);
  return text;
}

std::string missing_display_reason() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display)
    return "DISPLAY is not set: tests of the real binary need an X display (scripts/test.sh provides one)";
  return {};
}

std::string missing_tray_tools_reason() {
  if (auto reason = missing_display_reason(); !reason.empty()) return reason;
  if (access("/usr/bin/dbus-daemon", X_OK) != 0) return "dbus-daemon is not installed";
  if (access("/usr/bin/python3", X_OK) != 0) return "/usr/bin/python3 is not installed";
  Child::Options options;
  options.argv = {"/usr/bin/python3", "-c", "import dbus, dbus.service, gi.repository.GLib"};
  Child probe(options);
  // An empty optional also differs from 0, so a probe that did not start, timed out or was ended
  // by a signal counts as lacking the modules.
  if (probe.wait_exit(30s) != 0) return "/usr/bin/python3 lacks python3-dbus or python3-gi";
  return {};
}

}  // namespace qv::gui
