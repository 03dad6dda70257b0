/*
 * Builds the content-security policies as lists of directives and turns them into header text,
 * then adapts a policy to a single HTML answer. Directives is the working form throughout: the
 * fixed policies are composed in it and written out, and apply_page_policy parses such text back,
 * adds nonces and digests, and formats it again. The nonces written into the page and those in the
 * header come from the same call, so the two results must be served together.
 */
#include "csp.hpp"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "context/build_settings.hpp"

namespace qv::ctx {

namespace {

using Sources = std::vector<std::string>;

struct ServiceSources {
  std::string https, https_all, wss, wss_all;
  explicit ServiceSources(std::string_view domain)
      : https("https://" + std::string(domain)),
        https_all("https://*." + std::string(domain)),
        wss("wss://" + std::string(domain)),
        wss_all("wss://*." + std::string(domain)) {}
};

// ":*" admits every port; a source without a port would match only the default one of its scheme.
const Sources kLocalHttp = {"http://localhost:*", "http://127.0.0.1:*", "https://localhost:*", "https://127.0.0.1:*"};
const Sources kLocalWs = {"ws://localhost:*", "ws://127.0.0.1:*", "wss://localhost:*", "wss://127.0.0.1:*"};

// Keeps the order and any duplicates. An empty part adds nothing, which is how the local sources
// drop out of the production policy.
Sources join(std::initializer_list<Sources> parts) {
  Sources out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Directives policy_directives(std::string_view domain, bool development) {
  const ServiceSources s(domain);
  const Sources local = development ? kLocalHttp : Sources{};
  const Sources local_ws = development ? kLocalWs : Sources{};
  // base-uri, form-action and frame-ancestors do not fall back to default-src, so leaving one out
  // would lift that restriction altogether.
  return {
      {"default-src", {"'self'", "asset:", "data:", "blob:"}},
      {"base-uri", {"'self'"}},
      {"form-action", {"'self'"}},
      {"object-src", {"'none'"}},
      {"frame-ancestors", {"'none'"}},
      {"img-src", join({{"'self'", "asset:", "data:", "blob:"}, local, {s.https, s.https_all}})},
      {"media-src", join({{"'self'", "asset:", "data:", "blob:"}, local, {s.https, s.https_all}})},
      {"font-src", join({{"'self'", "data:"}, local, {s.https, s.https_all}})},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"script-src", development ? Sources{"'self'", "'unsafe-eval'", "'wasm-unsafe-eval'"}
                                 : Sources{"'self'", "'wasm-unsafe-eval'"}},
      {"worker-src", {"'self'", "blob:"}},
      {"connect-src", join({{"'self'", "ipc:", "http://ipc.localhost", "https://ipc.localhost"}, local, local_ws,
                            {s.https, s.https_all, s.wss, s.wss_all}})},
  };
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Runs of blanks count as one separator, so no empty word comes out, and a blank text gives an
// empty list, which parse_policy relies on to drop empty pieces.
std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_blank(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !is_blank(text[i])) ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

// Replaces every occurrence of `token` by a fresh nonce; returns the nonces in order.
std::vector<std::uint64_t> fill_nonces(std::string& html, std::string_view token, const NonceSource& nonce) {
  std::vector<std::uint64_t> made;
  for (std::size_t pos = html.find(token); pos != std::string::npos; pos = html.find(token, pos)) {
    const std::uint64_t value = nonce();
    const std::string text = std::to_string(value);
    html.replace(pos, token.size(), text);
    // Continues behind the inserted digits, so each placeholder is replaced once and gets a nonce
    // of its own.
    pos += text.size();
    made.push_back(value);
  }
  return made;
}

// Adds nonces and the digests of one kind to the named directive, and leaves the policy untouched
// when there are neither. Browsers ignore 'unsafe-inline' in a directive that carries a nonce or
// hash, so once style-src is extended, inline style elements need a matching one.
void extend_directive(Directives& directives, std::string_view name, const std::vector<std::uint64_t>& nonces,
                      std::span<const CspDigest> digests, DigestKind kind) {
  const bool any_digest = std::any_of(digests.begin(), digests.end(), [kind](const CspDigest& d) { return d.kind == kind; });
  if (nonces.empty() && !any_digest) return;
  auto it = std::find_if(directives.begin(), directives.end(), [name](const auto& d) { return d.first == name; });
  if (it == directives.end()) {
    // A new directive replaces the default-src fallback for its kind of resource, so 'self' is
    // added below to keep the application's own files loading.
    directives.emplace_back(std::string(name), std::vector<std::string>{});
    it = std::prev(directives.end());
  }
  auto& sources = it->second;
  if (std::find(sources.begin(), sources.end(), "'self'") == sources.end()) sources.emplace_back("'self'");
  // Must be the same decimal text that fill_nonces put in the page: 42 becomes 'nonce-42' here and
  // 42 there.
  for (std::uint64_t n : nonces) sources.push_back("'nonce-" + std::to_string(n) + "'");
  for (const CspDigest& d : digests)
    if (d.kind == kind) sources.emplace_back(d.source);
}

std::string write_policy_text(const Directives& directives) { return format_policy(directives) + ";"; }

}  // namespace

std::string production_csp(std::string_view domain) { return write_policy_text(policy_directives(domain, false)); }

std::string development_csp(std::string_view domain) { return write_policy_text(policy_directives(domain, true)); }

std::string policy_in_effect() {
  return kUseDevelopmentPolicy ? development_csp(kServiceDomain) : production_csp(kServiceDomain);
}

std::uint64_t random_nonce() {
  std::uint64_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  std::size_t done = 0;
  // getrandom may be interrupted by a signal or deliver fewer bytes than asked, so the loop goes
  // on until the value is full. Any other error throws, and no partly filled nonce is returned.
  while (done < sizeof value) {
    ssize_t n = getrandom(bytes + done, sizeof value - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("no random bytes for a policy nonce");
    }
    done += static_cast<std::size_t>(n);
  }
  return value;
}

// A repeated name stays as a separate entry. extend_directive changes the first one, which is also
// the one browsers apply.
Directives parse_policy(std::string_view policy) {
  Directives directives;
  std::size_t start = 0;
  // With "a b; c;" the last piece starts at the end of the text and is empty, so two directives
  // result. Setting start past the end then stops the loop.
  while (start <= policy.size()) {
    std::size_t end = policy.find(';', start);
    if (end == std::string_view::npos) end = policy.size();
    auto words = split_words(policy.substr(start, end - start));
    if (!words.empty()) {
      std::string name = std::move(words.front());
      words.erase(words.begin());
      directives.emplace_back(std::move(name), std::move(words));
    }
    start = end + 1;
  }
  return directives;
}

std::string format_policy(const Directives& directives) {
  std::string out;
  for (const auto& [name, sources] : directives) {
    if (!out.empty()) out += "; ";
    out += name;
    for (const auto& source : sources) {
      out += ' ';
      out += source;
    }
  }
  return out;
}

// Script placeholders are filled before style placeholders, so a nonce source with a fixed
// sequence hands its first values to scripts. The page is moved out only after both passes have
// changed it.
PagePolicy apply_page_policy(std::string_view policy, std::string html, std::span<const CspDigest> digests,
                             const NonceSource& nonce) {
  Directives directives = parse_policy(policy);
  const auto script_nonces = fill_nonces(html, kScriptNoncePlaceholder, nonce);
  extend_directive(directives, "script-src", script_nonces, digests, DigestKind::Script);
  const auto style_nonces = fill_nonces(html, kStyleNoncePlaceholder, nonce);
  extend_directive(directives, "style-src", style_nonces, digests, DigestKind::Style);
  return {format_policy(directives), std::move(html)};
}

}  // namespace qv::ctx
