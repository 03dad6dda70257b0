// The HTTP client of the download, the upload and the update commands: one
// libcurl handle per command call, HTTP/1.1, TLS always verified, at most 10
// redirects and never from https to http, proxies only from the environment,
// connect and stall time-outs.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/web_url.hpp"

namespace qv::shell {

inline constexpr const char* kClientBuildFailed = "Yükleme istemcisi hazırlanamadı.";
inline constexpr int kMaxRedirects = 10;

using Environment = std::function<std::optional<std::string>(const char* name)>;
// The process environment; an empty value counts as unset.
std::optional<std::string> process_environment(const char* name);

struct TransferSettings {
  // Trust this CA file instead of the system store. Only tests set it; there is
  // no way to switch the checks themselves off.
  std::optional<std::string> ca_file;
  // Connecting, TLS handshake included.
  std::chrono::milliseconds connect_timeout{std::chrono::seconds(30)};
  // No byte moved in either direction for this long ends the transfer. There is
  // no limit on the whole transfer, so large slow files still arrive.
  std::chrono::milliseconds stall_timeout{std::chrono::seconds(60)};
  // Answers are held in memory; a larger one is refused rather than exhausting it.
  std::uint64_t max_body_bytes = std::uint64_t{2} << 30;
  Environment environment = process_environment;
};

// The proxy for a URL of `scheme`, as the environment names it, or none.
std::optional<std::string> select_proxy(const Environment& env, std::string_view scheme);
// The hosts that bypass the proxy (NO_PROXY, then no_proxy).
std::string select_no_proxy(const Environment& env);

// A request body sent as consecutive pieces without copying them together.
struct RequestBody {
  std::string content_type;
  std::vector<std::string_view> pieces;
  std::uint64_t size() const;
};

struct TransferRequest {
  std::string method = "GET";  // GET or POST
  WebUrl url;
  std::optional<RequestBody> body;
  // Whether to read the answer's body, given its status; otherwise the
  // transfer ends once the status is known.
  std::function<bool(long status)> read_body_if = [](long) { return true; };
  // The Accept header, and a User-Agent when not empty.
  std::string accept = "*/*";
  std::string user_agent;
  // When set, the wanted body is handed over piece by piece instead of being
  // kept, with the answer's Content-Length header as sent; returning false
  // ends the transfer as failed.
  std::function<bool(const char* data, std::size_t length, const std::optional<std::string>& content_length)>
      on_piece;
  // Polled while the transfer runs; true abandons it.
  std::function<bool()> cancelled;
  // When set, each redirect target must pass it or the request fails.
  std::function<bool(const WebUrl& next)> redirect_allowed;
};

struct TransferResponse {
  bool answered = false;  // a final answer's status line and headers arrived
  long status = 0;
  bool body_read = false;  // the body was wanted and arrived whole
  bool body_too_large = false;
  std::vector<std::uint8_t> body;
  std::optional<std::string> content_length;  // the final answer's header, as sent
};

class TransferClient {
 public:
  ~TransferClient();
  TransferClient(TransferClient&&) noexcept;
  TransferClient& operator=(TransferClient&&) noexcept;

  // Sends one request, following redirects, and waits for its answer.
  TransferResponse send(const TransferRequest& request);

  struct Impl;

 private:
  friend std::optional<TransferClient> build_transfer_client(const TransferSettings& settings);
  explicit TransferClient(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// nullopt when no client can be made; callers answer kClientBuildFailed.
std::optional<TransferClient> build_transfer_client(const TransferSettings& settings = {});

}  // namespace qv::shell
