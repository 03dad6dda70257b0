// The content-security policies and the policy an HTML answer is served with.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::ctx {

// The released program's policy: its own files, the service's origins under
// `domain`, and the command channel; nothing else.
std::string production_csp(std::string_view domain);
// The same directives opened to localhost sources and to script evaluation;
// only for a build that talks to a service on this machine.
std::string development_csp(std::string_view domain);
// The policy the embedded pages are served with in this build.
std::string policy_in_effect();

enum class DigestKind { Script, Style };

struct CspDigest {
  DigestKind kind;
  std::string_view source;  // a complete source expression: 'sha256-...'
};

// Texts a page may carry to ask for a fresh nonce per answer. The released page carries neither.
inline constexpr std::string_view kScriptNoncePlaceholder = "__QUORVEL_SCRIPT_NONCE__";
inline constexpr std::string_view kStyleNoncePlaceholder = "__QUORVEL_STYLE_NONCE__";

using NonceSource = std::function<std::uint64_t()>;
// 64 random bits from the kernel's generator.
std::uint64_t random_nonce();

using Directives = std::vector<std::pair<std::string, std::vector<std::string>>>;
// Splits a policy into its directives, in the order written; empty pieces vanish.
Directives parse_policy(std::string_view policy);
// "name source source; name source", no trailing ";".
std::string format_policy(const Directives& directives);

struct PagePolicy {
  std::string header;  // the Content-Security-Policy value
  std::string html;    // the page with its nonce placeholders filled in
};

// The header value and final text for one HTML answer: nonces for the
// placeholders in `html`, then `digests` (in order) join "script-src" or "style-src".
PagePolicy apply_page_policy(std::string_view policy, std::string html, std::span<const CspDigest> digests,
                             const NonceSource& nonce = random_nonce);

}  // namespace qv::ctx
