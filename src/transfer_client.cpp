/*
 * Sends one HTTP request through libcurl and follows redirects itself, one transfer per hop. For
 * each hop send() configures the handle and a fresh Hop; the callbacks fill that Hop while the
 * transfer runs, and send() reads it afterwards to choose between giving up, another hop and a
 * final answer. `answered` is set only when a final answer is accepted. All calls on a client
 * share its one handle, so they must not overlap.
 */
#include "transfer_client.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace qv::shell {

std::optional<std::string> process_environment(const char* name) {
  const char* value = std::getenv(name);
  // An empty variable counts as unset, so a look-up over several names moves on to the next one.
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> select_proxy(const Environment& env, std::string_view scheme) {
  // A CGI environment lets a request header set HTTP_PROXY, so none is trusted there.
  if (env("REQUEST_METHOD")) return std::nullopt;
  const bool https = scheme == "https";
  // The first name with a value wins. For https the order is HTTPS_PROXY, https_proxy, ALL_PROXY,
  // all_proxy; any other scheme starts with the http pair.
  if (auto v = env(https ? "HTTPS_PROXY" : "HTTP_PROXY")) return v;
  if (auto v = env(https ? "https_proxy" : "http_proxy")) return v;
  if (auto v = env("ALL_PROXY")) return v;
  return env("all_proxy");
}

std::string select_no_proxy(const Environment& env) {
  if (auto v = env("NO_PROXY")) return *v;
  return env("no_proxy").value_or("");
}

std::uint64_t RequestBody::size() const {
  std::uint64_t n = 0;
  for (auto piece : pieces) n += piece.size();
  return n;
}

namespace {

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return std::string(s);
}

// What one exchange on the handle saw.
struct Hop {
  const TransferSettings* settings = nullptr;
  const RequestBody* body = nullptr;
  // The upload position: the current piece and how many of its bytes are already sent. It starts
  // at zero for each hop, so a POST repeated after a 307 sends its body from the beginning.
  std::size_t piece = 0, offset = 0;
  long status = 0;
  bool headers_done = false;
  bool wants_body = false;
  bool too_large = false;
  std::string location;
  std::optional<std::string> content_length;
  std::vector<std::uint8_t>* out = nullptr;
  const std::function<bool(long)>* read_body_if = nullptr;
  const TransferRequest* request = nullptr;
  // No real byte count is -1, so the first progress call always counts as movement and starts the
  // stall clock.
  curl_off_t last_moved = -1;
  std::chrono::steady_clock::time_point last_progress = std::chrono::steady_clock::now();
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* hop = static_cast<Hop*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new answer begins (after a 100 Continue, say): forget the last one's headers.
    auto space = line.find(' ');
    // In `HTTP/1.1 200 OK` the first space is at 8, and the three characters after it give 200.
    hop->status = space == std::string_view::npos ? 0 : std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
    hop->location.clear();
    hop->content_length.reset();
    hop->headers_done = false;
  } else if (line == "\r\n" || line == "\n") {
    // The blank line after a 1xx answer does not finish the headers; the final answer's status
    // line is still to come.
    if (hop->status >= 200) {
      hop->headers_done = true;
      hop->wants_body = !is_redirect(hop->status) && (*hop->read_body_if)(hop->status);
    }
  } else if (line.size() > 9 && strncasecmp(line.data(), "location:", 9) == 0) {
    hop->location = trim(line.substr(9));
  } else if (line.size() > 15 && strncasecmp(line.data(), "content-length:", 15) == 0) {
    hop->content_length = trim(line.substr(15));
  }
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* hop = static_cast<Hop*>(user);
  const size_t n = size * count;
  // Returning short ends the transfer: redirects and unwanted bodies are not read.
  if (!hop->headers_done || !hop->wants_body) return 0;
  // With `on_piece` the data goes straight to the caller: it is neither stored in the response nor
  // held to max_body_bytes.
  if (hop->request->on_piece) return hop->request->on_piece(data, n, hop->content_length) ? n : 0;
  // Tested before appending, so the stored body never exceeds the limit: with a limit of 10 and 8
  // bytes held, a piece of 3 is refused whole.
  if (hop->out->size() + n > hop->settings->max_body_bytes) {
    hop->too_large = true;
    return 0;
  }
  hop->out->insert(hop->out->end(), data, data + n);
  return n;
}

size_t on_read(char* buffer, size_t size, size_t count, void* user) {
  auto* hop = static_cast<Hop*>(user);
  size_t room = size * count, written = 0;
  // One call may span pieces. With room for 10 and pieces of 4 and 9 bytes, it copies 4 and then
  // 6, and the next call resumes at offset 6 of the second piece. An empty piece is stepped over,
  // and returning 0 tells libcurl the body has ended.
  while (room > 0 && hop->piece < hop->body->pieces.size()) {
    std::string_view piece = hop->body->pieces[hop->piece];
    size_t n = std::min(room, piece.size() - hop->offset);
    std::memcpy(buffer + written, piece.data() + hop->offset, n);
    written += n;
    room -= n;
    hop->offset += n;
    if (hop->offset == piece.size()) {
      ++hop->piece;
      hop->offset = 0;
    }
  }
  return written;
}

int on_progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* hop = static_cast<Hop*>(user);
  // A non-zero return makes libcurl abort the transfer.
  if (hop->request->cancelled && hop->request->cancelled()) return 1;
  const auto now = std::chrono::steady_clock::now();
  if (dlnow + ulnow != hop->last_moved) {
    hop->last_moved = dlnow + ulnow;
    hop->last_progress = now;
    return 0;
  }
  // Only moved bytes reset this clock, so waiting for a slow answer counts as a stall too.
  return now - hop->last_progress > hop->settings->stall_timeout ? 1 : 0;
}

// `location` resolved against `base`; nullopt when it is no web address.
std::optional<WebUrl> resolve(const WebUrl& base, const std::string& location) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, base.serialization.c_str(), 0) != CURLUE_OK) return std::nullopt;
  // Setting a relative reference on a handle that already holds an address resolves it: `c`
  // against the path /a/b gives /a/c. Unknown schemes are let through here and left to
  // parse_web_url() and the caller's is_http() test.
  if (curl_url_set(url.get(), CURLUPART_URL, location.c_str(), CURLU_ALLOW_SPACE | CURLU_NON_SUPPORT_SCHEME) !=
      CURLUE_OK)
    return std::nullopt;
  char* text = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) return std::nullopt;
  std::string joined(text);
  // The text belongs to libcurl and may be freed only after `joined` has copied it.
  curl_free(text);
  return parse_web_url(joined);
}

}  // namespace

struct TransferClient::Impl {
  TransferSettings settings;
  CURL* handle = nullptr;
  ~Impl() {
    if (handle) curl_easy_cleanup(handle);
  }
};

TransferClient::TransferClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TransferClient::~TransferClient() = default;
TransferClient::TransferClient(TransferClient&&) noexcept = default;
TransferClient& TransferClient::operator=(TransferClient&&) noexcept = default;

std::optional<TransferClient> build_transfer_client(const TransferSettings& settings) {
  static std::once_flag once;
  static bool initialised = false;
  // libcurl's global set-up runs once per process, even with concurrent callers. A failure is
  // remembered, so later calls return nullopt without trying again.
  std::call_once(once, [] { initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  if (!initialised) return std::nullopt;
  auto impl = std::make_unique<TransferClient::Impl>();
  impl->settings = settings;
  impl->handle = curl_easy_init();
  if (!impl->handle) return std::nullopt;
  return TransferClient(std::move(impl));
}

TransferResponse TransferClient::send(const TransferRequest& request) {
  TransferResponse response;
  CURL* h = impl_->handle;
  const TransferSettings& settings = impl_->settings;
  WebUrl url = request.url;
  std::string method = request.method;
  const RequestBody* body = request.body ? &*request.body : nullptr;

  for (int redirects = 0;; ++redirects) {
    if (!url.is_http()) return response;
    // The same handle for every hop, so each call keeps its own connections.
    curl_easy_reset(h);
    Hop hop;
    // The reset above cleared the handle's options but kept its live connections, so every option
    // and callback pointer has to be set again for this hop.
    hop.settings = &settings;
    hop.body = body;
    hop.out = &response.body;
    hop.read_body_if = &request.read_body_if;
    hop.request = &request;
    response.body.clear();

    curl_slist* headers = nullptr;
    const std::string accept = "accept: " + request.accept;
    headers = curl_slist_append(headers, accept.c_str());
    const std::string agent = "user-agent: " + request.user_agent;
    if (!request.user_agent.empty()) headers = curl_slist_append(headers, agent.c_str());
    // libcurl would otherwise wait for a 100 Continue before larger bodies.
    headers = curl_slist_append(headers, "Expect:");
    std::string content_type;
    if (method == "POST" && body) {
      content_type = "Content-Type: " + body->content_type;
      headers = curl_slist_append(headers, content_type.c_str());
    }
    // libcurl does not copy the list, so it must live until the transfer ends; this owner frees it
    // on every way out of the hop.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(headers, curl_slist_free_all);

    curl_easy_setopt(h, CURLOPT_URL, url.serialization.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    // libcurl must not follow redirects itself, or the checks on each new address below would be
    // bypassed.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (settings.ca_file) {
      curl_easy_setopt(h, CURLOPT_CAINFO, settings.ca_file->c_str());
      // Clearing the directory keeps libcurl's default certificate directory from being used
      // beside the given file.
      curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout.count()));
    // Without this libcurl never calls on_progress, and neither cancelling nor the stall limit
    // would work.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &hop);
    // An empty proxy also stops libcurl's own environment look-up.
    const auto proxy = select_proxy(settings.environment, url.scheme);
    const std::string no_proxy = select_no_proxy(settings.environment);
    curl_easy_setopt(h, CURLOPT_PROXY, proxy ? proxy->c_str() : "");
    curl_easy_setopt(h, CURLOPT_NOPROXY, no_proxy.c_str());
    // The proxy's answer to a tunnel request ("200 Connection established", or
    // a refusal) is not the server's: only what comes through the tunnel counts.
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &hop);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &hop);
    if (method == "POST") {
      curl_easy_setopt(h, CURLOPT_POST, 1L);
      curl_easy_setopt(h, CURLOPT_READFUNCTION, on_read);
      curl_easy_setopt(h, CURLOPT_READDATA, &hop);
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body ? body->size() : 0));
    } else {
      curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode rc = curl_easy_perform(h);
    // The result code is not consulted first: on_body ends a transfer on purpose for redirects and
    // unwanted or oversized bodies, which libcurl reports as an error although the answer's
    // headers are complete.
    if (!hop.headers_done) return response;
    long tunnel = 0;
    curl_easy_getinfo(h, CURLINFO_HTTP_CONNECTCODE, &tunnel);
    // Zero means no proxy tunnel was requested. A refusal such as 407 leaves the response
    // unanswered.
    if (tunnel != 0 && (tunnel < 200 || tunnel > 299)) return response;

    // A redirect status without a location is handed back as the final answer, with its body
    // unread.
    if (is_redirect(hop.status) && !hop.location.empty()) {
      // Exactly kMaxRedirects redirects are followed; one more leaves the response unanswered.
      if (redirects + 1 > kMaxRedirects) return response;
      auto next = resolve(url, hop.location);
      // Never from an encrypted address to a plain one: the rest would travel in clear.
      if (!next || !next->is_http() || (url.scheme == "https" && next->scheme == "http")) return response;
      if (request.redirect_allowed && !request.redirect_allowed(*next)) return response;
      // A 303 always becomes a GET, as does a POST answered with 301 or 302; 307 and 308 keep both
      // method and body.
      if (hop.status == 303 || ((hop.status == 301 || hop.status == 302) && method == "POST")) {
        method = "GET";
        body = nullptr;
      }
      url = std::move(*next);
      continue;
    }

    response.answered = true;
    response.status = hop.status;
    response.content_length = hop.content_length;
    response.body_too_large = hop.too_large;
    // True only for a wanted body that arrived whole. Pieces already given to `on_piece` cannot be
    // taken back, so its user must check this before relying on them.
    response.body_read = hop.wants_body && rc == CURLE_OK && !hop.too_large;
    // A partial body is dropped, so the caller never sees a truncated one here.
    if (!response.body_read) response.body.clear();
    return response;
  }
}

}  // namespace qv::shell
