// Serving a store: look-up with its fallbacks, content types, the origin
// header on every answer and the policy on every page.
#include <gtest/gtest.h>

#include <string>

#include "context/asset_server.hpp"
#include "tests/context/asset_fixture.hpp"

namespace qv::ctx {
namespace {

using namespace std::string_literals;

// Feeds request addresses to serve_asset over in-memory stores and checks the status, body,
// content type and headers of the answers. A table of requests runs against one shared store,
// while separate tests build their own for page digests, repaired text, a missing page and damaged
// streams. The last three tests call the UTF-8 repair, the signature check and the extension table
// directly.
constexpr const char* kOrigin = "http://quorvel.localhost";
constexpr const char* kPolicy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval';";
// What kPolicy becomes once kMainDigest is added: the digest ends script-src, and the closing
// semicolon is not kept.
constexpr const char* kServedPolicy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' 'sha256-main'";

const std::string kPage =
    "<!doctype html><html lang=\"en\"><head><title>desktop</title></head><body><div id=\"root\"></div></body></html>";
const std::string kNested = "<html><body>nested page</body></html>";
const std::string kDocs = "<p>docs page</p>";
const std::string kScript = "console.log('main');\n";
const std::string kSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>";
// The s suffix keeps the zero bytes. Without it the text would be read as a C string and end after
// five bytes, at the first zero.
const std::string kWav = "RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00"s + std::string(20, '\0');
const std::string kPng = "\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR"s + std::string(13, '\x01');
const std::string kWoff2 = "wOF2\x00\x01\x00\x00"s + std::string(40, '\x02');
// The literal is split because the e of export is a hex digit and would join the escape before it.
// The sniffer answers text/plain for this byte order mark, yet /bom.js is expected as
// text/javascript, so that answer yields to the extension.
const std::string kBomScript = "\xEF\xBB\xBF" "export const a = 1;\n";
// The comment mark at the start is an HTML signature, which outranks the .js ending, so
// /comment.js is expected as text/html.
const std::string kCommentScript = "<!-- an old-style script -->\nvar b = 2;\n";

const CspDigest kMainDigest{DigestKind::Script, "'sha256-main'"};

test::FixtureStore::Files fixture_files() {
  return {
      {"/index.html", kPage},
      {"/a/index.html", kNested},
      {"/docs.html", kDocs},
      {"/assets/main.js", kScript},
      {"/favicon.svg", kSvg},
      {"/sounds/voice/join.wav", kWav},
      {"/assets/logo.png", kPng},
      {"/fonts/face.woff2", kWoff2},
      {"/bom.js", kBomScript},
      {"/comment.js", kCommentScript},
      {"/data.json", "{\"a\":1}"},
      {"/noext", "just words"},
      {"/space name.txt", "spaced"},
      {"/\xC3\xBCn\xC3\xAF" "code.css", "body{}"},
      {"/\xEF\xBF\xBD.css", "replaced{}"},
      {"/100%.txt", "percent"},
  };
}

struct ServeCase {
  std::string request;
  std::string body;  // what the found asset holds
  std::string content_type;
  // Whether the answer carries the policy, which the content type does not decide: /comment.js and
  // /noext are typed text/html without one, while /missing.svg is typed image/svg+xml and has it
  // because the page was found.
  bool policy;
};

class ServeTable : public ::testing::TestWithParam<ServeCase> {};

TEST_P(ServeTable, FindsTheAssetTypesItAndSetsTheHeaders) {
  // Static, so the files are compressed once, at the first row run, and shared by later rows in
  // the same process. A row must therefore not damage the store.
  static const test::FixtureStore fixture(fixture_files(), {kMainDigest});
  const ServeCase& c = GetParam();
  const fw::AssetResponse r = serve_asset(fixture.store(), kPolicy, kOrigin, c.request);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, c.body);
  EXPECT_EQ(r.content_type, c.content_type);
  ASSERT_NE(r.header("Access-Control-Allow-Origin"), nullptr);
  EXPECT_EQ(*r.header("Access-Control-Allow-Origin"), kOrigin);
  if (c.policy) {
    ASSERT_NE(r.header("Content-Security-Policy"), nullptr);
    EXPECT_EQ(*r.header("Content-Security-Policy"), kServedPolicy);
  } else {
    EXPECT_EQ(r.header("Content-Security-Policy"), nullptr);
  }
}

// Some rows traced: /assets%5Cmain.js decodes to a backslash, which counts as a separator, giving
// /assets/main.js. /a is no key itself, so /a/index.html is found. /%zz is no valid escape and
// names no file, so it ends at /index.html.
INSTANTIATE_TEST_SUITE_P(
    Requests, ServeTable,
    ::testing::Values(
        // The page, however it is asked for.
        ServeCase{"http://quorvel.localhost/", kPage, "text/html", true},
        ServeCase{"http://quorvel.localhost", kPage, "text/html", true},
        ServeCase{"quorvel-app://localhost/index.html", kPage, "text/html", true},
        ServeCase{"", kPage, "text/html", true},
        ServeCase{"/", kPage, "text/html", true},
        ServeCase{"//", kPage, "text/html", true},
        ServeCase{"/?next=%2Fhome#top", kPage, "text/html", true},
        ServeCase{"/index", kPage, "text/html", true},
        // Addresses of the web client's own, and files that do not exist, get the page.
        ServeCase{"/invite/AbC123", kPage, "text/html", true},
        ServeCase{"/assets/missing.js", kPage, "text/html", true},
        ServeCase{"/%zz", kPage, "text/html", true},
        // ".." is never resolved, so it finds nothing but the page.
        ServeCase{"/%2e%2e/assets/main.js", kPage, "text/html", true},
        ServeCase{"/assets/../assets/main.js", kPage, "text/html", true},
        // A missing .svg is typed by its extension, whatever it holds.
        ServeCase{"/missing.svg", kPage, "image/svg+xml", true},
        // Other pages, by ".html" and by "/index.html".
        ServeCase{"/docs", kDocs, "text/html", true},
        ServeCase{"/a", kNested, "text/html", true},
        ServeCase{"/a/", kNested, "text/html", true},
        // Query and fragment are cut; separators and empty or "." parts are folded.
        ServeCase{"http://quorvel.localhost/assets/main.js?v=1#x", kScript, "text/javascript", false},
        ServeCase{"/assets/main.js#frag?x", kScript, "text/javascript", false},
        ServeCase{"/assets%2Fmain.js", kScript, "text/javascript", false},
        ServeCase{"/assets%5Cmain.js", kScript, "text/javascript", false},
        ServeCase{"/assets\\main.js", kScript, "text/javascript", false},
        ServeCase{"//assets//main.js", kScript, "text/javascript", false},
        ServeCase{"/./assets/./main.js", kScript, "text/javascript", false},
        ServeCase{"/assets/main.js/", kScript, "text/javascript", false},
        // Percent-decoding, with replacement characters for bytes that are not UTF-8.
        ServeCase{"/space%20name.txt", "spaced", "text/plain", false},
        ServeCase{"/%C3%BCn%C3%AFcode.css", "body{}", "text/css", false},
        ServeCase{"/%FF.css", "replaced{}", "text/css", false},
        ServeCase{"/100%.txt", "percent", "text/plain", false},
        ServeCase{"/100%25.txt", "percent", "text/plain", false},
        // Content types: the signature first, then the extension.
        ServeCase{"/sounds/voice/join.wav", kWav, "audio/x-wav", false},
        ServeCase{"/assets/logo.png", kPng, "image/png", false},
        ServeCase{"/favicon.svg", kSvg, "image/svg+xml", false},
        ServeCase{"/fonts/face.woff2", kWoff2, "font/woff2", false},
        ServeCase{"/bom.js", kBomScript, "text/javascript", false},
        ServeCase{"/comment.js", kCommentScript, "text/html", false},
        ServeCase{"/data.json", "{\"a\":1}", "application/json", false},
        ServeCase{"/noext", "just words", "text/html", false}));

TEST(Serve, PageDigestsFollowTheGlobalOnes) {
  const CspDigest nested{DigestKind::Script, "'sha256-nested'"};
  const CspDigest nested_style{DigestKind::Style, "'sha256-style'"};
  // Page lists are keyed by the asset found, not by the request. /index.html has an empty list and
  // gets the global digest alone.
  test::FixtureStore fixture(fixture_files(), {kMainDigest}, {{"/a/index.html", {nested, nested_style}}, {"/index.html", {}}});
  // Returns a copy of the header, since the response is gone when the lambda returns. The pointer
  // is dereferenced unchecked, so the request must end at a page.
  auto policy_of = [&](const char* request) {
    return *serve_asset(fixture.store(), "script-src 'self'; style-src 'unsafe-inline'", kOrigin, request)
                .header("Content-Security-Policy");
  };
  EXPECT_EQ(policy_of("/"), "script-src 'self' 'sha256-main'; style-src 'unsafe-inline'");
  // script-src already has 'self' and gains the global digest, then the nested one. style-src
  // lacks 'self', so it is added in front of the style digest.
  EXPECT_EQ(policy_of("/a"), "script-src 'self' 'sha256-main' 'sha256-nested'; style-src 'unsafe-inline' 'self' 'sha256-style'");
  // Every fallback is served as the page it found.
  EXPECT_EQ(policy_of("/invite/x"), policy_of("/index.html"));
}

TEST(Serve, PageTextWithInvalidUtf8IsRepaired) {
  // E9 opens a three-byte sequence, but the character after it cannot continue one. That single
  // byte becomes EF BF BD and the closing tag is kept.
  test::FixtureStore fixture(test::FixtureStore::Files{{"/index.html", "<p>caf\xE9</p>"}});
  const auto r = serve_asset(fixture.store(), kPolicy, kOrigin, "/");
  EXPECT_EQ(r.body, "<p>caf\xEF\xBF\xBD</p>");
}

TEST(Serve, WithoutAPageTheAnswerIsAPlainTextError) {
  test::FixtureStore fixture(test::FixtureStore::Files{{"/assets/main.js", kScript}});
  // The second value is the path the error names: no leading slash, and index.html for the empty
  // path. The store holds a script but no page, so the last fallback fails for both requests.
  for (auto [request, path] : {std::pair{"/invite/<b>x</b>", "invite/<b>x</b>"}, std::pair{"/", "index.html"}}) {
    const auto r = serve_asset(fixture.store(), kPolicy, kOrigin, request);
    EXPECT_EQ(r.status, 500) << request;
    EXPECT_EQ(r.body, "asset not found: "s + path);
    // The text echoes the request; it must never be rendered as markup.
    EXPECT_EQ(r.content_type, "text/plain; charset=utf-8");
    ASSERT_NE(r.header("X-Content-Type-Options"), nullptr);
    EXPECT_EQ(*r.header("X-Content-Type-Options"), "nosniff");
    ASSERT_NE(r.header("Access-Control-Allow-Origin"), nullptr);
    EXPECT_EQ(*r.header("Access-Control-Allow-Origin"), kOrigin);
    EXPECT_EQ(r.header("Content-Security-Policy"), nullptr);
  }
}

// The store still holds /index.html here, yet the answer is an error: the fallback to the page is
// for paths that find no file, not for files that cannot be decoded.
TEST(Serve, ADamagedStreamIsAnErrorNotAnEmptyFile) {
  test::FixtureStore fixture(fixture_files());
  fixture.damage("/assets/main.js", "\x1b\x2a\xff\xff not brotli");
  const auto r = serve_asset(fixture.store(), kPolicy, kOrigin, "/assets/main.js");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body, "asset could not be read: assets/main.js");
  EXPECT_EQ(*r.header("Access-Control-Allow-Origin"), kOrigin);
  // A stream that decodes to more than its recorded size is damaged too.
  fixture.damage("/assets/main.js", embed::brotli_compress(kScript + "more", 5, 22, "/assets/main.js"));
  // The recorded size is still 21, the length of kScript, while this valid stream decodes to 25
  // bytes.
  EXPECT_EQ(serve_asset(fixture.store(), kPolicy, kOrigin, "/assets/main.js").status, 500);
}

// One replacement covers the longest prefix that could still have become a character, so F0 9F 98
// gives one. C0 can start nothing and AF is a lone continuation byte, so they give two. ED needs a
// byte from 80 to 9F after it; A0 is outside that range, so ED, A0 and 80 are replaced one by one.
TEST(Utf8Lossy, ReplacesEachMaximalInvalidSequence) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},          // a whole emoji stays
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},                 // a byte that never starts UTF-8
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},                   // a cut-off sequence is one replacement
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},           // overlong form
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xE2\x82" "x", "\xEF\xBF\xBD" "x"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(utf8_lossy(in), out);
}

TEST(ContentType, SignaturesTheAssetsNeedAndHtmlText) {
  const std::pair<std::string, const char*> cases[] = {
      {kPng, "image/png"},
      {kWav, "audio/x-wav"},
      {kWoff2, "font/woff2"},
      {"wOFF\x00\x01"s, "font/woff"},
      {"\x00" "asm\x01\x00\x00\x00"s, "application/wasm"},
      {"\xFF\xD8\xFF\xE0"s, "image/jpeg"},
      {"GIF89a...", "image/gif"},
      {"RIFF\x10\x00\x00\x00WEBPVP8 "s, "image/webp"},
      {"OggS\x00\x02"s, "audio/ogg"},
      {"\x00\x00\x00\x18" "ftypmp42"s, "video/mp4"},
      {"%PDF-1.7", "application/pdf"},
      {"<?xml version=\"1.0\"?><x/>", "text/xml"},
      {"  \n<!DOCTYPE html><html>", "text/html"},
      {"<HTML lang=en>", "text/html"},
      {"<p>", "text/html"},
      {"<!-- note -->", "text/html"},
      {"\xEF\xBB\xBF" "text", "text/plain"},
  };
  for (const auto& [bytes, type] : cases) {
    ASSERT_TRUE(sniff_content_type(bytes).has_value()) << type;
    EXPECT_EQ(*sniff_content_type(bytes), type);
  }
  // These give no type at all rather than a default, which leaves the choice to the extension. The
  // p tag has a signature but pre does not match it: the tag name has to end there. Empty input is
  // accepted.
  for (const std::string none : {"export default 1;", "<svg xmlns='x'/>", "<pre>", "<abbr>", "body { color: red }", ""})
    EXPECT_FALSE(sniff_content_type(none).has_value()) << none;
}

// Endings outside the table, and names without one, give text/html. a.wav is among them, so its
// audio type has to come from the signature. Matching is case-sensitive, so a.JS falls through,
// and the dot in the folder name v1.2 does not count.
TEST(ContentType, ExtensionTable) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.bin", "application/octet-stream"}, {"a.css", "text/css"}, {"a.less", "text/css"}, {"a.sass", "text/css"},
      {"a.styl", "text/css"}, {"a.csv", "text/csv"}, {"a.html", "text/html"}, {"a.ico", "image/vnd.microsoft.icon"},
      {"a.js", "text/javascript"}, {"a.mjs", "text/javascript"}, {"a.json", "application/json"},
      {"a.jsonld", "application/ld+json"}, {"a.mp4", "video/mp4"}, {"a.rtf", "application/rtf"},
      {"a.svg", "image/svg+xml"}, {"a.txt", "text/plain"}, {"a.wav", "text/html"}, {"README", "text/html"},
      {"v1.2/file", "text/html"}, {"a.JS", "text/html"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(extension_content_type(path), type) << path;
}

}  // namespace
}  // namespace qv::ctx
