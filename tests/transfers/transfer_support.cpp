/*
 * Gives the transfer tests their surroundings: scratch folders, a throwaway certificate authority,
 * loopback servers that stall, record or tunnel, and an application on the headless backend. Each
 * server takes its port from listen_on_loopback and starts a thread in its constructor; its
 * destructor sets stopping_, joins, and only then closes the listening socket. RecordingServer and
 * TunnelProxy keep their records under m_, because tests read them while the threads run.
 * TransferApp turns a command into a future that the responder fulfils, and invoke waits on it.
 */
#include "transfer_support.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "src/commands.hpp"
#include "src/transfer_commands.hpp"

namespace qv::shell::testing {

TempDir::TempDir() {
  std::random_device device;
  // The random number and the process id together keep test processes that run side by side in
  // separate folders.
  path_ = std::filesystem::temp_directory_path() / ("qv-transfers-" + std::to_string(device()) + std::to_string(getpid()));
  std::filesystem::create_directories(path_);
}
TempDir::~TempDir() {
  // The error_code overload reports a failed removal here instead of throwing out of a destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// A file that cannot be opened reads as an empty string, just like an empty file; check that it
// exists where the difference matters.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces any earlier content. The parent folder must exist, since a stream does not create it.
void write_file(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

// ---- certificates ----

struct TestCa::Keys {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  ~Keys() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
};

namespace {

// Builds one extension from its OpenSSL configuration text and appends it. The certificate must
// already hold its public key, because "hash" is computed from it. A failed assertion leaves only
// this function; the caller goes on.
void add_ext(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The context tells OpenSSL which certificates "hash" and "keyid" refer to: the subject's own
  // key and the issuer's key identifier.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  ASSERT_NE(ext, nullptr) << value;
  // X509_add_ext stores a copy, so ext is still ours to free.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// Returns an unsigned certificate that the caller owns. The caller adds extensions and signs last,
// because the signature covers them. A null issuer makes the certificate name itself as issuer, as
// a root does.
X509* make_cert(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key, long serial) {
  X509* cert = X509_new();
  // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  // Valid from an hour ago until a day from now; the hour leaves room for small clock differences.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
  (void)issuer_key;
  return cert;
}

// Writes whichever of the two is not null. With no cipher or passphrase given, the key is stored
// unencrypted, so a server can load it without a prompt.
void write_pem(const std::string& path, X509* cert, EVP_PKEY* key) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (cert) PEM_write_X509(f, cert);
  if (key) PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
}

}  // namespace

TestCa::TestCa(const std::filesystem::path& folder) : keys_(std::make_unique<Keys>()), folder_(folder) {
  keys_->key = EVP_EC_gen("P-256");
  keys_->cert = make_cert(keys_->key, "Quorvel Test CA", nullptr, nullptr, 1);
  add_ext(keys_->cert, keys_->cert, NID_basic_constraints, "critical,CA:TRUE");
  add_ext(keys_->cert, keys_->cert, NID_key_usage, "critical,keyCertSign,cRLSign");
  // Leaves copy this identifier through "keyid", so the authority needs it before issue() is
  // called.
  add_ext(keys_->cert, keys_->cert, NID_subject_key_identifier, "hash");
  X509_sign(keys_->cert, keys_->key, EVP_sha256());
  ca_file_ = (folder / "ca.pem").string();
  write_pem(ca_file_, keys_->cert, nullptr);
}

// Defined here because Keys is complete only in this file, and deleting it needs the full type.
TestCa::~TestCa() = default;

TestCa::Leaf TestCa::issue(const std::string& file_stem, const std::string& names) {
  // Shared by every TestCa in the process, so two leaves do not get the same serial; the first
  // gets 101, clear of the authority's own 1.
  static long serial = 100;
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = make_cert(key, "test server", keys_->cert, keys_->key, ++serial);
  add_ext(cert, keys_->cert, NID_basic_constraints, "critical,CA:FALSE");
  add_ext(cert, keys_->cert, NID_ext_key_usage, "serverAuth");
  add_ext(cert, keys_->cert, NID_subject_alt_name, names.c_str());
  add_ext(cert, keys_->cert, NID_authority_key_identifier, "keyid");
  X509_sign(cert, keys_->key, EVP_sha256());
  Leaf leaf{(folder_ / (file_stem + ".crt")).string(), (folder_ / (file_stem + ".key")).string()};
  write_pem(leaf.cert_file, cert, nullptr);
  write_pem(leaf.key_file, nullptr, key);
  X509_free(cert);
  EVP_PKEY_free(key);
  return leaf;
}

// A listening socket on 127.0.0.1 with a port the system picks.
static int listen_on_loopback(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  listen(fd, 16);
  socklen_t len = sizeof addr;
  // sin_port was left at zero for bind, so the chosen port is known only by asking the socket
  // afterwards.
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

// Hands each connection made to `fd` to `on_client` until `stopping` is set.
static std::thread accept_loop(int fd, const std::atomic<bool>& stopping, std::function<void(int)> on_client) {
  // `stopping` is captured by reference and must outlive the thread, so owners join before they
  // go. on_client runs on this thread and takes over the socket; the next connection waits until
  // it returns.
  return std::thread([fd, &stopping, on_client = std::move(on_client)] {
    while (!stopping) {
      pollfd p{fd, POLLIN, 0};
      // The 50 ms limit lets the loop notice `stopping` when nobody connects; a plain accept would
      // block the join in the destructor.
      if (poll(&p, 1, 50) <= 0) continue;
      int c = accept(fd, nullptr, nullptr);
      if (c >= 0) on_client(c);
    }
  });
}

// ---- a listener that never answers ----

SilentListener::SilentListener() {
  fd_ = listen_on_loopback(port_);
  thread_ = std::thread([this] {
    while (!stopping_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        int c = accept(fd_, nullptr, nullptr);
        // Kept open, so the client sees an established connection on which nothing arrives. The
        // list needs no lock here: the destructor reads it only after the join.
        if (c >= 0) accepted_.push_back(c);
      }
    }
  });
}

SilentListener::~SilentListener() {
  stopping_ = true;
  thread_.join();
  for (int c : accepted_) close(c);
  close(fd_);
}

// ---- a server that records raw requests ----

RecordingServer::RecordingServer() {
  fd_ = listen_on_loopback(port_);
  thread_ = accept_loop(fd_, stopping_, [this](int c) { serve(c); });
}

RecordingServer::~RecordingServer() {
  stopping_ = true;
  thread_.join();
  close(fd_);
}

std::vector<RecordingServer::Request> RecordingServer::requests() const {
  std::lock_guard l(m_);
  return requests_;
}

void RecordingServer::clear() {
  std::lock_guard l(m_);
  requests_.clear();
}

// Reads one request, records it, answers and closes. It runs on the accept thread, so requests are
// recorded in the order their connections were accepted.
void RecordingServer::serve(int client) {
  std::string data;
  char buffer[65536];
  std::size_t head_end = std::string::npos;
  std::size_t length = 0;
  Request request;
  for (;;) {
    if (head_end == std::string::npos) {
      head_end = data.find("\r\n\r\n");
      if (head_end != std::string::npos) {
        std::istringstream head(data.substr(0, head_end));
        std::getline(head, request.request_line);
        if (!request.request_line.empty()) request.request_line.pop_back();
        std::string line;
        while (std::getline(head, line)) {
          // The last header line has no '\r', because the head was cut just before the blank
          // line's "\r\n\r\n".
          if (!line.empty() && line.back() == '\r') line.pop_back();
          auto colon = line.find(':');
          if (colon == std::string::npos) continue;
          std::string name = line.substr(0, colon);
          for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
          std::string value = line.substr(colon + 1);
          while (!value.empty() && value.front() == ' ') value.erase(0, 1);
          // Names are lower-cased, so tests look them up that way. A repeated header keeps its
          // last value.
          request.headers[name] = value;
        }
        if (request.headers.count("content-length")) length = std::stoul(request.headers["content-length"]);
      }
    }
    // The 4 is the blank line's "\r\n\r\n". With the head ending at 100 and a Content-Length of
    // 20, reading stops at 124 bytes. Without that header the length stays 0 and the body is
    // empty.
    if (head_end != std::string::npos && data.size() >= head_end + 4 + length) break;
    ssize_t n = recv(client, buffer, sizeof buffer, 0);
    // A client that hangs up early is still recorded, with as much of the body as arrived.
    if (n <= 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  if (head_end != std::string::npos) request.body = data.substr(head_end + 4, length);
  int status = 204;
  // The test picks the answer through the URL: "POST /up?status=403 HTTP/1.1" gives 403, as atoi
  // starts after the 7 characters of "status=" and stops at the space. Otherwise it is 204.
  auto q = request.request_line.find("status=");
  if (q != std::string::npos) status = std::atoi(request.request_line.c_str() + q + 7);
  {
    // Recorded before the answer is sent, so a test that has its response also finds the request.
    std::lock_guard l(m_);
    requests_.push_back(request);
  }
  const std::string body = "<Error>ignored</Error>";
  const std::string answer = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  // MSG_NOSIGNAL turns a vanished client into an error return; SIGPIPE would end the whole test
  // process.
  send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
  close(client);
}

// ---- a proxy for https tunnels ----

TunnelProxy::TunnelProxy(Mode mode) : mode_(mode) {
  fd_ = listen_on_loopback(port_);
  thread_ = accept_loop(fd_, stopping_, [this](int c) {
    std::lock_guard l(m_);
    // Each tunnel gets its own thread, since a relay lasts as long as its connection and would
    // otherwise hold up the next one.
    tunnels_.emplace_back([this, c] { serve(c); });
  });
}

TunnelProxy::~TunnelProxy() {
  stopping_ = true;
  // The accept thread goes first: once it has ended, tunnels_ can no longer grow while the loop
  // below joins it.
  thread_.join();
  for (auto& t : tunnels_) t.join();
  close(fd_);
}

std::vector<std::string> TunnelProxy::request_lines() const {
  std::lock_guard l(m_);
  return request_lines_;
}

namespace {

void send_all(int fd, const std::string& data) { send(fd, data.data(), data.size(), MSG_NOSIGNAL); }

// Copies bytes both ways until either side hangs up or the proxy stops.
void pump(int a, int b, const std::atomic<bool>& stopping) {
  char buffer[16384];
  while (!stopping) {
    pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    if (poll(p, 2, 50) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // Hang-ups and errors also lead to recv, which hands over any bytes still queued before it
      // reports the end.
      if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = recv(p[i].fd, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      if (send(i == 0 ? b : a, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) return;
    }
  }
}

}  // namespace

void TunnelProxy::serve(int client) {
  std::string head;
  // Read byte by byte so that nothing past the blank line is consumed; the bytes after it belong
  // to the tunnel and must be left for pump.
  char ch;
  while (head.find("\r\n\r\n") == std::string::npos && recv(client, &ch, 1, 0) == 1) head += ch;
  const std::string line = head.substr(0, head.find("\r\n"));
  {
    std::lock_guard l(m_);
    request_lines_.push_back(line);
  }
  if (mode_ == Mode::Refuse || line.rfind("CONNECT ", 0) != 0) {
    send_all(client,
             "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"test\"\r\n"
             "Content-Length: 0\r\nConnection: close\r\n\r\n");
    close(client);
    return;
  }
  // The tunnel is announced and then dropped, so the client fails after the proxy's approval, not
  // at it.
  if (mode_ == Mode::AcceptThenClose) {
    send_all(client, "HTTP/1.1 200 Connection established\r\n\r\n");
    close(client);
    return;
  }
  // "CONNECT host:port HTTP/1.1": only loopback targets are relayed.
  const std::string target = line.substr(8, line.find(' ', 8) - 8);
  const int target_port = std::atoi(target.substr(target.rfind(':') + 1).c_str());
  int upstream = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(target_port));
  if (connect(upstream, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    send_all(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
  } else {
    send_all(client, "HTTP/1.1 200 Connection established\r\n\r\n");
    pump(client, upstream, stopping_);
  }
  close(upstream);
  close(client);
}

// ---- the application ----

TransferApp::TransferApp(TransferSettings settings) {
  auto backend = std::make_unique<fw::headless::HeadlessBackend>();
  // The plain pointer is taken before ownership moves into build(), so tests can still reach the
  // backend.
  backend_ = backend.get();
  auto builder = fw::Builder::default_builder();
  // Transfer commands are tried first, with this test's own settings; whatever they do not handle
  // goes to the general dispatcher.
  builder.invoke_handler([settings](fw::Invocation& invocation) {
    if (dispatch_transfer_command(invocation, settings)) return true;
    return dispatch_invoke(invocation);
  });
  auto built = builder.build(std::move(backend), fw::Context{}, fw::ProcessInfo{});
  if (!built) {
    ADD_FAILURE() << built.error().message;
    // app_ stays empty here, with the failure already recorded.
    return;
  }
  app_ = std::move(built.value());
}

TransferApp::~TransferApp() = default;

// Sends a command as the "main" window would and returns at once with a future, so a test can act
// while the command is running.
std::future<Answer> TransferApp::start(const std::string& command, fw::Json args,
                                       std::vector<std::optional<std::vector<std::uint8_t>>> attachments) {
  auto promise = std::make_shared<std::promise<Answer>>();
  auto future = promise->get_future();
  fw::Invocation invocation;
  invocation.command = command;
  invocation.args = std::move(args);
  invocation.window_label = "main";
  invocation.origin = fw::headless::kOrigin;
  invocation.attachments = std::move(attachments);
  // The responder shares ownership of the promise, which must live until the answer comes, after
  // start() has returned. A promise takes one value; a second answer would throw.
  invocation.responder = std::make_shared<fw::Responder>(
      [promise](bool ok, fw::Json value) { promise->set_value(Answer{ok, std::move(value)}); });
  app_->handle_invoke(std::move(invocation));
  return future;
}

Answer TransferApp::invoke(const std::string& command, fw::Json args) {
  auto future = start(command, std::move(args));
  // Generous: only a hung transfer gets near it, and then the test should fail, not hang.
  if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << command << " was never answered";
    // Dropping the unready future does not block, as its state comes from a promise and not from
    // std::async.
    return Answer{false, "never answered"};
  }
  return future.get();
}

}  // namespace qv::shell::testing
