// What the transfer tests share: a test certificate authority made on the spot,
// local HTTP and HTTPS servers on 127.0.0.1, a TCP listener that never speaks,
// a proxy that tunnels https (or fails to), and the application on the headless backend with the transfer commands
// dispatched under test settings.
#pragma once

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/app.hpp"
#include "framework/headless/headless.hpp"
#include "src/transfer_client.hpp"

namespace qv::shell::testing {

// A scratch folder removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& content);

// A CA and server certificates it signed, as PEM files.
class TestCa {
 public:
  explicit TestCa(const std::filesystem::path& folder);
  ~TestCa();
  const std::string& ca_file() const { return ca_file_; }
  struct Leaf {
    std::string cert_file, key_file;
  };
  // `names` as a subjectAltName list, e.g. "IP:127.0.0.1,DNS:localhost".
  Leaf issue(const std::string& file_stem, const std::string& names);

 private:
  struct Keys;
  std::unique_ptr<Keys> keys_;
  std::filesystem::path folder_;
  std::string ca_file_;
};

// A cpp-httplib server listening on an ephemeral loopback port on its own thread.
template <class S>
class Running {
 public:
  template <class... A>
  explicit Running(A&&... args) : server(std::forward<A>(args)...) {}
  ~Running() { stop(); }
  void start() {
    port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    // Bound and listening already: connections queue until the loop takes them.
    thread = std::thread([this] { server.listen_after_bind(); });
    // stop() does nothing until the loop has marked itself running, and the
    // loop would then never end: a test that stops at once would hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!server.is_running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(server.is_running()) << "the test server's loop did not start";
  }
  void stop() {
    server.stop();
    if (thread.joinable()) thread.join();
  }
  S server;
  int port = 0;
  std::thread thread;
};

// Accepts connections and never sends a byte.
class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::vector<int> accepted_;
  std::thread thread_;
  bool stopping_ = false;
};

// A plain HTTP/1.1 server that keeps each request's exact bytes (a form
// parser would hide them) and answers with the status in `?status=`, or 204.
class RecordingServer {
 public:
  struct Request {
    std::string request_line;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
  };
  RecordingServer();
  ~RecordingServer();
  int port() const { return port_; }
  std::vector<Request> requests() const;
  void clear();

 private:
  void serve(int client);
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  mutable std::mutex m_;
  std::vector<Request> requests_;
};

// An https proxy on 127.0.0.1: takes CONNECT requests and, by its mode, relays
// the tunnel to the named host, accepts it and hangs up at once, or refuses it
// with 407.
class TunnelProxy {
 public:
  enum class Mode { Relay, AcceptThenClose, Refuse };
  explicit TunnelProxy(Mode mode);
  ~TunnelProxy();
  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> request_lines() const;  // e.g. "CONNECT 127.0.0.1:443 HTTP/1.1"

 private:
  void serve(int client);
  Mode mode_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::vector<std::thread> tunnels_;
  mutable std::mutex m_;
  std::vector<std::string> request_lines_;
};

struct Answer {
  bool ok = false;
  fw::Json value;
};

// The application on the headless backend, the transfer commands dispatched
// with `settings`, and the shell's other commands behind them.
class TransferApp {
 public:
  explicit TransferApp(TransferSettings settings = {});
  ~TransferApp();
  fw::App& app() { return *app_; }
  fw::headless::HeadlessBackend& backend() { return *backend_; }
  fw::headless::FakeSaveDialog& dialog() { return backend_->fake_save_dialog(); }
  fw::headless::FakeUrlLauncher& launcher() { return backend_->fake_url_launcher(); }

  // Invokes as the page would; the answer arrives from the task.
  std::future<Answer> start(const std::string& command, fw::Json args,
                            std::vector<std::optional<std::vector<std::uint8_t>>> attachments = {});
  Answer invoke(const std::string& command, fw::Json args);

 private:
  std::unique_ptr<fw::App> app_;
  fw::headless::HeadlessBackend* backend_ = nullptr;
};

}  // namespace qv::shell::testing
