// The two policy texts and the policy an HTML answer is served with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context/build_context.hpp"
#include "context/build_settings.hpp"
#include "context/csp.hpp"

namespace qv::ctx {
namespace {

// Checks the production and development policies against full literals, then how a policy is
// parsed, formatted and extended for one HTML answer. parse_policy and format_policy turn text
// into an ordered list of directives and back, and apply_page_policy adds nonces and digests and
// returns the page with its header. Some tests index into that list, so reordering the directives
// of kProduction breaks them.
const std::string kProduction =
    "default-src 'self' asset: data: blob:; base-uri 'self'; form-action 'self'; object-src 'none'; "
    "frame-ancestors 'none'; img-src 'self' asset: data: blob: https://quorvel.app https://*.quorvel.app; "
    "media-src 'self' asset: data: blob: https://quorvel.app https://*.quorvel.app; "
    "font-src 'self' data: https://quorvel.app https://*.quorvel.app; style-src 'self' 'unsafe-inline'; "
    "script-src 'self' 'wasm-unsafe-eval'; worker-src 'self' blob:; "
    "connect-src 'self' ipc: http://ipc.localhost https://ipc.localhost https://quorvel.app https://*.quorvel.app "
    "wss://quorvel.app wss://*.quorvel.app;";

const std::string kDevelopment =
    "default-src 'self' asset: data: blob:; base-uri 'self'; form-action 'self'; object-src 'none'; "
    "frame-ancestors 'none'; img-src 'self' asset: data: blob: http://localhost:* http://127.0.0.1:* "
    "https://localhost:* https://127.0.0.1:* https://quorvel.app https://*.quorvel.app; "
    "media-src 'self' asset: data: blob: http://localhost:* http://127.0.0.1:* https://localhost:* "
    "https://127.0.0.1:* https://quorvel.app https://*.quorvel.app; "
    "font-src 'self' data: http://localhost:* http://127.0.0.1:* https://localhost:* https://127.0.0.1:* "
    "https://quorvel.app https://*.quorvel.app; style-src 'self' 'unsafe-inline'; "
    "script-src 'self' 'unsafe-eval' 'wasm-unsafe-eval'; worker-src 'self' blob:; "
    "connect-src 'self' ipc: http://ipc.localhost https://ipc.localhost http://localhost:* http://127.0.0.1:* "
    "https://localhost:* https://127.0.0.1:* ws://localhost:* ws://127.0.0.1:* wss://localhost:* wss://127.0.0.1:* "
    "https://quorvel.app https://*.quorvel.app wss://quorvel.app wss://*.quorvel.app;";

std::string with_domain(std::string text, const std::string& domain) {
  const std::string from = "quorvel.app";
  // Stepping past the inserted text keeps the loop finite when the new domain itself contains
  // quorvel.app.
  for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + domain.size()))
    text.replace(pos, from.size(), domain);
  return text;
}

TEST(Policies, TextsForTheServiceDomain) {
  EXPECT_EQ(production_csp("quorvel.app"), kProduction);
  EXPECT_EQ(development_csp("quorvel.app"), kDevelopment);
  // 474 fixed characters plus ten times the 11 of quorvel.app make 584; the development text has
  // 870 fixed ones, which makes 980.
  EXPECT_EQ(kProduction.size(), 584u);
  EXPECT_EQ(kDevelopment.size(), 980u);
  // Another domain changes the ten service sources and nothing else.
  EXPECT_EQ(production_csp("chat.example.org"), with_domain(kProduction, "chat.example.org"));
  // This domain has 16 characters, so the size is 870 + 160 = 1030.
  EXPECT_EQ(development_csp("chat.example.org").size(), 870u + 10u * std::string("chat.example.org").size());
}

TEST(Policies, TheBuildCarriesBothAndServesTheOneItsTargetNeeds) {
  // The expected texts are rewritten to the domain the build is set to, so the test does not
  // depend on which one that is.
  const std::string domain = kServiceDomain;
  const fw::Context context = build_context(nullptr);
  EXPECT_EQ(context.csp, with_domain(kProduction, domain));
  EXPECT_EQ(context.development_csp, with_domain(kDevelopment, domain));
  EXPECT_EQ(context.csp.size(), 474u + 10u * domain.size());
  EXPECT_EQ(context.development_csp.size(), 870u + 10u * domain.size());
  // The flag must be true for the local target alone, and policy_in_effect must follow it.
  EXPECT_EQ(kUseDevelopmentPolicy, std::string(kServiceTarget) == "local");
  EXPECT_EQ(policy_in_effect(), kUseDevelopmentPolicy ? context.development_csp : context.csp);
}

TEST(Policies, ParsingSkipsEmptyPiecesAndKeepsTheWrittenOrder) {
  const Directives d = parse_policy(kProduction);
  ASSERT_EQ(d.size(), 12u);
  EXPECT_EQ(d.front().first, "default-src");
  EXPECT_EQ(d.back().first, "connect-src");
  // Position 9 is script-src, counted from zero in written order; a later test appends its
  // expected digests there.
  EXPECT_EQ(d[9], (std::pair<std::string, std::vector<std::string>>{"script-src", {"'self'", "'wasm-unsafe-eval'"}}));
  // Tabs and runs of spaces separate sources, and the three empty pieces between semicolons
  // vanish.
  EXPECT_EQ(parse_policy(" ;; img-src   'self'\tdata: ;"),
            (Directives{{"img-src", {"'self'", "data:"}}}));
  // format_policy writes no closing semicolon, so one is added before comparing.
  EXPECT_EQ(format_policy(d) + ";", kProduction);
}

const CspDigest kDigests[] = {
    {DigestKind::Script, "'sha256-AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA='"},
    {DigestKind::Script, "'sha256-BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB='"},
    {DigestKind::Script, "'sha256-CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC='"},
};

TEST(PagePolicy, TheReleasedPageGetsTheDigestsAtTheEndOfScriptSrc) {
  const std::string html = "<!doctype html><html lang=\"en\"><head></head><body><div id=\"root\"></div></body></html>";
  int nonces = 0;
  // The comma expression counts the call and returns 1. The page has no placeholder, so the count
  // must stay 0: nonces are drawn on demand.
  const PagePolicy p = apply_page_policy(kProduction, html, kDigests, [&] { return ++nonces, 1u; });
  EXPECT_EQ(nonces, 0);
  EXPECT_EQ(p.html, html);
  EXPECT_FALSE(p.header.ends_with(";"));
  Directives expected = parse_policy(kProduction);
  // The digests are expected after the existing script sources, in array order, with the other
  // directives untouched.
  for (const auto& d : kDigests) expected[9].second.emplace_back(d.source);
  EXPECT_EQ(p.header, format_policy(expected));
  EXPECT_EQ(parse_policy(p.header).size(), 12u);
}

TEST(PagePolicy, PlaceholdersGetFreshNoncesInOrderOfOccurrence) {
  const std::string html = std::string("<script nonce=\"") + std::string(kScriptNoncePlaceholder) + "\"></script>" +
                           "<style nonce=\"" + std::string(kStyleNoncePlaceholder) + "\"></style>" +
                           "<script nonce=\"" + std::string(kScriptNoncePlaceholder) + "\"></script>";
  const CspDigest digests[] = {{DigestKind::Script, "'sha256-s'"}, {DigestKind::Style, "'sha256-t'"}};
  std::uint64_t next = 10;
  // The nonce source is called once per placeholder, so next goes from 10 to 13 here.
  const PagePolicy p = apply_page_policy("default-src 'self'", html, digests, [&] { return next++; });
  // Scripts first (10, 11), then the style (12); a missing script-src is created.
  EXPECT_EQ(p.html, "<script nonce=\"10\"></script><style nonce=\"12\"></style><script nonce=\"11\"></script>");
  // Within a directive the order is 'self', nonces, digests, and a digest goes to the directive of
  // its own kind.
  EXPECT_EQ(p.header,
            "default-src 'self'; script-src 'self' 'nonce-10' 'nonce-11' 'sha256-s'; style-src 'self' 'nonce-12' 'sha256-t'");
}

TEST(PagePolicy, WithNothingToAddThePolicyStaysAsWritten) {
  // Neither directive holds 'self', and it is not added, because it comes along with a nonce or
  // digest. Just the closing semicolon is lost.
  const PagePolicy p = apply_page_policy("script-src 'wasm-unsafe-eval'; style-src 'unsafe-inline';", "<p>x</p>", {});
  EXPECT_EQ(p.header, "script-src 'wasm-unsafe-eval'; style-src 'unsafe-inline'");
  // A script digest alone brings 'self' in front of it, once.
  const CspDigest one[] = {kDigests[0]};
  // 'self' is found although it comes last, so it is not repeated.
  EXPECT_EQ(apply_page_policy("script-src 'wasm-unsafe-eval' 'self'", "", one).header,
            "script-src 'wasm-unsafe-eval' 'self' " + std::string(kDigests[0].source));
}

TEST(PagePolicy, RealNoncesDifferPerAnswer) {
  const std::string html(kScriptNoncePlaceholder);
  // No nonce source is passed, so both calls use the default one. The page is the placeholder
  // alone, so differing results mean differing nonces.
  EXPECT_NE(apply_page_policy("", html, {}).html, apply_page_policy("", html, {}).html);
}

}  // namespace
}  // namespace qv::ctx
