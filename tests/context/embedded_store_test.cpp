// The store generated from the web client's real build: what it holds, the
// digests recomputed from its own bytes, and how its files are served.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "context/asset_server.hpp"
#include "context/asset_store.hpp"
#include "context/assets.hpp"
#include "context/build_context.hpp"
#include "context/csp.hpp"
#include "tools/embed/embed.hpp"

namespace qv::ctx {
namespace {

// Checks the embedded store from the outside: its streams are decompressed, its digests are
// recomputed from the bytes it returns, and its files are requested both through serve_asset and
// through the asset handler of a fully built context. The page at /index.html is the starting
// point, since the key of the main script carries a build-dependent part and has to be read from
// the page's own markup. The tests only read the store, so they need no fixture and no order among
// themselves.
constexpr const char* kOrigin = "quorvel-app://localhost";

const AssetStore& store() { return embedded_store(); }

std::string page() { return store().get("/index.html").value(); }

// The window size a brotli stream's header declares (RFC 7932, 9.1).
int window_bits(std::span<const std::uint8_t> stream) {
  // Reads the first byte unconditionally, so the stream must hold at least one byte.
  const std::uint8_t b = stream[0];
  if (!(b & 1)) return 16;
  // Bits 1 to 3, when not all zero, give 18 to 24. For example 0x0B is 00001011 in binary: the low
  // bit is set, bits 1 to 3 hold 5, and the result is 22.
  if (const int n = (b >> 1) & 7) return 17 + n;
  // Reached only when bits 1 to 3 are zero, so bits 4 to 6 decide: 2 to 7 give 10 to 15, and 0
  // falls through to 17. The value 1 declares no ordinary window, and its -1 fails the lower bound
  // that the caller checks.
  if (const int m = (b >> 4) & 7) return m == 1 ? -1 : 8 + m;
  return 17;
}

// Returns the matching keys in store order. The match covers the whole key, so a pattern has to
// run from the leading slash to the extension. Callers compare the count with 1, which catches a
// missing file as well as a second one with a different hash in its name.
std::vector<std::string> keys_matching(const std::string& pattern) {
  const std::regex re(pattern);
  std::vector<std::string> out;
  for (const auto& a : store().assets())
    if (std::regex_match(std::string(a.key), re)) out.emplace_back(a.key);
  return out;
}

TEST(EmbeddedStore, HoldsEveryFileOfTheBuildAsCompleteStreams) {
  const auto assets = store().assets();
  ASSERT_FALSE(assets.empty());
  // The comparison accepts equal neighbours, so sorting alone does not rule out a duplicate key.
  // The set below does that.
  EXPECT_TRUE(std::is_sorted(assets.begin(), assets.end(), [](const auto& a, const auto& b) { return a.key < b.key; }));
  std::set<std::string_view> seen;
  for (const StoredAsset& a : assets) {
    EXPECT_TRUE(seen.insert(a.key).second) << a.key;
    EXPECT_TRUE(a.key.starts_with('/')) << a.key;
    // Decompression must succeed before the size is compared, because the next check dereferences
    // the result.
    const auto plain = AssetStore::decompress(a);
    ASSERT_TRUE(plain.has_value()) << a.key;
    EXPECT_EQ(plain->size(), a.plain_size);
    // The window is read from the stored bytes, not the plain ones. The accepted range of 10 to 22
    // leaves out 23 and 24 as well as the -1 of window_bits.
    const int bits = window_bits(a.compressed);
    EXPECT_GE(bits, 10) << a.key;
    EXPECT_LE(bits, 22) << a.key;
  }
  EXPECT_NE(store().find("/index.html"), nullptr);
  EXPECT_NE(store().find("/favicon.svg"), nullptr);
  EXPECT_EQ(keys_matching(R"(/assets/index-[\w-]+\.js)").size(), 1u);
  EXPECT_EQ(keys_matching(R"(/assets/index-[\w-]+\.css)").size(), 1u);
  EXPECT_EQ(keys_matching(R"(/assets/128x128-[\w-]+\.png)").size(), 1u);
  // Inter 400-800 and Manrope 500, 700, 800, self-hosted.
  for (const char* face : {"inter-latin-400", "inter-latin-500", "inter-latin-600", "inter-latin-700", "inter-latin-800",
                           "manrope-latin-500", "manrope-latin-700", "manrope-latin-800"})
    EXPECT_EQ(keys_matching(std::string("/assets/") + face + R"(-normal-[\w-]+\.woff2)").size(), 1u) << face;
}

// The voice engine's join and leave sounds: stereo 16-bit PCM at 48 kHz, of
// the lengths the engine was tuned to.
TEST(EmbeddedStore, HoldsTheVoiceSoundsAsPlainStereoPcm) {
  // Little-endian read. The step through unsigned char keeps a byte of 0x80 or more from being
  // sign-extended: the bytes 80 BB give 0x80 | 0xBB00 = 0xBB80, which is 48000.
  const auto u16 = [](const std::string& b, std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(b[at])) | static_cast<unsigned>(static_cast<unsigned char>(b[at + 1])) << 8;
  };
  const auto u32 = [&](const std::string& b, std::size_t at) { return u16(b, at) | u16(b, at + 2) << 16; };
  for (const auto& [key, frames] : {std::pair<const char*, unsigned>{"/sounds/voice/join.wav", 26308u}, {"/sounds/voice/out.wav", 20538u}}) {
    const auto bytes = store().get(key);
    ASSERT_TRUE(bytes.has_value()) << key;
    // The reads below use fixed offsets, the last one covering bytes 40 to 43, so a shorter file
    // has to end the test here.
    ASSERT_GE(bytes->size(), 44u) << key;
    EXPECT_EQ(bytes->substr(0, 4), "RIFF") << key;
    EXPECT_EQ(bytes->substr(8, 8), "WAVEfmt ") << key;
    EXPECT_EQ(u16(*bytes, 20), 1u) << key;  // PCM
    EXPECT_EQ(u16(*bytes, 22), 2u) << key;
    EXPECT_EQ(u32(*bytes, 24), 48000u) << key;
    EXPECT_EQ(u16(*bytes, 34), 16u) << key;
    // Finding the data chunk at 36 means no other chunk sits between the format block and the
    // samples.
    EXPECT_EQ(bytes->substr(36, 4), "data") << key;
    // A frame is two channels of two bytes, so join.wav must declare 26308 * 4 = 105232 bytes of
    // samples.
    EXPECT_EQ(u32(*bytes, 40), frames * 4u) << key;
  }
}

TEST(EmbeddedStore, ThePageHasTheDesignedShapeAndNoInlineScript) {
  const std::string html = page();
  // The whole page has to match, so one additional tag or attribute fails the test. The "re"
  // delimiter is needed because the pattern itself contains a closing parenthesis followed by a
  // quote. Only the script and the stylesheet are capturing groups, which keeps them at m[1] and
  // m[2].
  const std::regex shape(
      R"re(<!doctype html>\s*<html lang="en">\s*<head>\s*<meta charset="UTF-8" />\s*)re"
      R"re(<link rel="icon" type="image/svg\+xml" href="/favicon.svg" />\s*)re"
      R"re(<meta name="viewport" content="width=device-width, initial-scale=1.0" />\s*<title>desktop</title>\s*)re"
      R"re(<script type="module" crossorigin src="(/assets/index-[\w-]+\.js)"></script>\s*)re"
      // The chunks the main script imports at once (the bundler's runtime), fetched beside it.
      R"re((?:<link rel="modulepreload" crossorigin href="/assets/[\w-]+\.js">\s*)*)re"
      R"re(<link rel="stylesheet" crossorigin href="(/assets/index-[\w-]+\.css)">\s*)re"
      // The faces of the first screen, preloaded.
      R"re((?:<link rel="preload" href="/assets/[\w-]+\.woff2" as="font" type="font/woff2" crossorigin="">\s*)*</head>\s*)re"
      R"re(<body>\s*<div id="root"></div>\s*</body>\s*</html>\s*)re");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(html, m, shape)) << html;
  EXPECT_NE(store().find(m[1].str()), nullptr);
  EXPECT_NE(store().find(m[2].str()), nullptr);
  // A repeated group would keep only its last repetition, so the preloads are searched for
  // separately. One pattern takes both forms: crossorigin stands before href in a modulepreload
  // and after it in a font preload.
  const std::regex preload(R"re(<link rel="(?:module)?preload" (?:crossorigin )?href="(/assets/[\w-]+\.(?:woff2|js))")re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), preload); it != std::sregex_iterator(); ++it)
    EXPECT_NE(store().find((*it)[1].str()), nullptr) << (*it)[1].str();
  EXPECT_TRUE(embed::inline_script_findings(html).empty());
  EXPECT_EQ(html.find(kScriptNoncePlaceholder), std::string::npos);
  EXPECT_EQ(html.find(kStyleNoncePlaceholder), std::string::npos);
}

TEST(EmbeddedStore, DigestsMatchTheStoredScripts) {
  // The src in the page is a reference, so it is resolved against the page's own key to get the
  // key in the store.
  const std::string main_key = embed::reference_key("/index.html", embed::module_script_src(page()).value()).value();
  // Exactly the named scripts the build has, in order.
  std::vector<std::string> expected = {embed::csp_source_hash(store().get(main_key).value())};
  // The worklets are optional, but one that is present adds its digest after the main script's, in
  // this order. Their text is converted with to_lf before hashing, while the main script is hashed
  // as stored.
  for (const char* key : {"/rnnoise-processor.js", "/rnnoise-worklet.js"})
    if (auto worklet = store().get(key)) expected.push_back(embed::csp_source_hash(embed::to_lf(*worklet)));

  std::vector<std::string> actual;
  for (const CspDigest& d : store().global_digests()) {
    EXPECT_EQ(d.kind, DigestKind::Script);  // a style digest would switch 'unsafe-inline' off
    // A quoted SHA-256 source has 2 quotes, the 7 characters of "sha256-" and 44 of base64, 53 in
    // all.
    EXPECT_EQ(d.source.size(), 53u);
    actual.emplace_back(d.source);
  }
  EXPECT_EQ(actual, expected);
  // The page has an entry of its own even though its digest list is empty.
  ASSERT_EQ(store().page_digests().size(), 1u);
  EXPECT_EQ(store().page_digests()[0].page, "/index.html");
  EXPECT_TRUE(store().page_digests()[0].digests.empty());
}

TEST(EmbeddedStore, EveryFileIsServedWithItsContentTypeAndTheOriginHeader) {
  const std::pair<const char*, const char*> by_extension[] = {
      {".html", "text/html"}, {".js", "text/javascript"}, {".mjs", "text/javascript"}, {".css", "text/css"},
      {".png", "image/png"},  {".svg", "image/svg+xml"},  {".woff2", "font/woff2"},      {".wav", "audio/x-wav"},
  };
  const std::string policy = policy_in_effect();
  for (const auto& a : store().assets()) {
    // Keys begin with a slash, so origin plus key is a complete URL.
    const auto r = serve_asset(store(), policy, kOrigin, std::string(kOrigin) + std::string(a.key));
    EXPECT_EQ(r.status, 200) << a.key;
    const auto* type = std::find_if(std::begin(by_extension), std::end(by_extension),
                                    [&](const auto& e) { return a.key.ends_with(e.first); });
    // A file type without a row in the table stops the test before the end pointer is
    // dereferenced. A build that adds a new extension needs a new row above.
    ASSERT_NE(type, std::end(by_extension)) << "no expected content type for " << a.key;
    EXPECT_EQ(r.content_type, type->second) << a.key;
    ASSERT_NE(r.header("Access-Control-Allow-Origin"), nullptr);
    EXPECT_EQ(*r.header("Access-Control-Allow-Origin"), kOrigin);
    // Compares two booleans, so a missing policy on an HTML file fails, and so does a policy on
    // any other file.
    EXPECT_EQ(r.header("Content-Security-Policy") != nullptr, a.key.ends_with(".html")) << a.key;
  }
}

TEST(EmbeddedStore, TheShellsProtocolServesThePageWithThisBuildsPolicyAndTheDigests) {
  Directives expected = parse_policy(policy_in_effect());
  // The digests go after the existing script-src sources, in store order. Order matters because
  // the header is compared below as one string.
  for (auto& [name, sources] : expected)
    if (name == "script-src")
      for (const CspDigest& d : store().global_digests()) sources.emplace_back(d.source);

  const fw::Context context = build_context(embedded_assets());
  // The root, an empty path, a client-side route and a missing asset with a query all answer with
  // the page and status 200, not with a 404.
  for (const char* request : {"/", "", "/index.html", "/invite/AbC123", "/assets/index-gone.js?v=2"}) {
    const auto r = context.assets(kOrigin, std::string(kOrigin) + request);
    EXPECT_EQ(r.status, 200) << request;
    EXPECT_EQ(r.content_type, "text/html") << request;
    EXPECT_EQ(r.body, page()) << request;
    ASSERT_NE(r.header("Content-Security-Policy"), nullptr) << request;
    EXPECT_EQ(*r.header("Content-Security-Policy"), format_policy(expected)) << request;
  }
  // Counterpart to the missing asset above: the script exists, so it is found despite the query
  // and comes back as JavaScript without a policy.
  const auto main = context.assets(kOrigin, std::string(kOrigin) +
                                                embed::module_script_src(page()).value() + "?cache=1");
  EXPECT_EQ(main.content_type, "text/javascript");
  EXPECT_EQ(main.header("Content-Security-Policy"), nullptr);
}

}  // namespace
}  // namespace qv::ctx
