// The build step: what it refuses, which digests it makes, and its streams.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tools/embed/embed.hpp"

namespace qv::embed {
namespace {

namespace fs = std::filesystem;

// Tests the build step that turns a folder of web files into compressed streams and script
// digests. read_folder collects the files under slash keys; embed checks the pages, finds the main
// script, hashes the named scripts and compresses the files, throwing EmbedError for a build it
// refuses. The helpers for inline scripts, references and hashes are tested by themselves first.
// kVitePage is the page that must pass.
const char* kVitePage = R"(<!doctype html>
<html lang="en">
  <head>
    <meta charset="UTF-8" />
    <title>desktop</title>
    <script type="module" crossorigin src="/assets/index-abc.js"></script>
    <link rel="stylesheet" crossorigin href="/assets/index-def.css">
  </head>
  <body>
    <!-- <script>not a script: a comment</script> -->
    <div id="root"></div>
  </body>
</html>
)";

TEST(InlineScripts, FindsWhatThePolicyWouldRefuse) {
  // A src does not excuse a script that also has a body, and an empty script counts too. Tags
  // inside title, textarea and comments are text and do not. The javascript: address is caught
  // despite its leading space and mixed case.
  const std::pair<std::string, std::size_t> cases[] = {
      {kVitePage, 0},
      {"<script src=\"/a.js\"></script><script\n  type=\"module\"\n  src='/b.js'\n></script>", 0},
      {"<title>about <script> tags</title><textarea><script>x</script></textarea>", 0},
      {"<script>window.a = 1</script>", 1},
      {"<SCRIPT TYPE=\"module\">import '/x.js'</SCRIPT>", 1},
      {"<script></script>", 1},
      {"<script type=\"importmap\">{}</script>", 1},
      {"<script src=\"/a.js\">console.log(1)</script>", 1},
      {"<img src=\"/x.png\" onerror=\"alert(1)\">", 1},
      {"<body onload=go()>", 1},
      {"<a href=\" JavaScript:alert(1)\">x</a>", 1},
      {"<script>a</script><div onclick='b'></div><script>c</script>", 3},
  };
  for (const auto& [html, count] : cases) EXPECT_EQ(inline_script_findings(html).size(), count) << html;
  EXPECT_EQ(inline_script_findings("<p>\n\n<script>x</script>").front(), "inline script (line 3)");
}

TEST(References, ResolveInsideTheBuildOnly) {
  EXPECT_EQ(module_script_src(kVitePage), "/assets/index-abc.js");
  // A script without type module is no candidate for the main script, so there is no result.
  EXPECT_EQ(module_script_src("<script src=/classic.js></script>"), std::nullopt);
  // Relative references start from the page's folder: ../assets/a.js from /sub/page.html climbs to
  // /assets/a.js. Query and fragment are dropped. A reference to another host, with or without a
  // scheme, has no key.
  const std::tuple<const char*, const char*, std::optional<std::string>> cases[] = {
      {"/index.html", "/assets/a.js?v=1#x", "/assets/a.js"},
      {"/index.html", "./assets/a.js", "/assets/a.js"},
      {"/sub/page.html", "../assets/a.js", "/assets/a.js"},
      {"/sub/page.html", "a.js", "/sub/a.js"},
      {"/index.html", "https://cdn.example/a.js", std::nullopt},
      {"/index.html", "//cdn.example/a.js", std::nullopt},
  };
  for (const auto& [page, ref, key] : cases) EXPECT_EQ(reference_key(page, ref), key) << ref;
}

TEST(Digests, KnownValuesAndLineEnds) {
  EXPECT_EQ(csp_source_hash(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  EXPECT_EQ(csp_source_hash("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
  // A carriage return is dropped when a line feed follows; the one between b and c stands alone
  // and stays.
  EXPECT_EQ(to_lf("a\r\nb\rc\n\r\n"), "a\nb\rc\n\n");
}

// The scripts end in CR LF, so hashing them as built and hashing them with LF ends give different
// digests. The worklet is listed before the processor, the reverse of the expected digest order.
std::vector<SourceFile> build_files(std::string page = kVitePage) {
  return {
      {"/index.html", std::move(page)},
      {"/assets/index-abc.js", "main();\r\n"},
      {"/assets/index-def.css", "body{}\r\n"},
      {"/rnnoise-worklet.js", "registerProcessor('rnnoise-processor', P);\r\n"},
      {"/rnnoise-processor.js", "registerProcessor('rnnoise-processor', Q);\r\n"},
      {"/assets/chunk.mjs", "export {};\r\n"},
      {"/sounds/voice/join.wav", std::string("RIFF\0\0\0\0WAVE", 12)},
  };
}

std::vector<std::pair<std::string, std::string>> digests_of(const EmbedResult& r) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& d : r.digests) out.emplace_back(d.key, d.source);
  return out;
}

TEST(Embed, TheMainScriptAsBuiltThenTheTwoWorkletsWithLfEnds) {
  const EmbedResult r = embed(build_files(), {.quality = 1});
  EXPECT_EQ(r.main_script, "/assets/index-abc.js");
  // Only the named scripts: the chunk the main script loads is covered by 'self'.
  EXPECT_EQ(digests_of(r), (std::vector<std::pair<std::string, std::string>>{
                               {"/assets/index-abc.js", csp_source_hash("main();\r\n")},
                               {"/rnnoise-processor.js", csp_source_hash("registerProcessor('rnnoise-processor', Q);\n")},
                               {"/rnnoise-worklet.js", csp_source_hash("registerProcessor('rnnoise-processor', P);\n")},
                           }));
  EXPECT_EQ(r.pages, std::vector<std::string>{"/index.html"});

  // A build without the worklets has the main script's digest alone; one
  // with a single worklet, that one after it.
  auto files = build_files();
  std::erase_if(files, [](const SourceFile& f) { return f.key.starts_with("/rnnoise-"); });
  EXPECT_EQ(digests_of(embed(files, {.quality = 1})),
            (std::vector<std::pair<std::string, std::string>>{{"/assets/index-abc.js", csp_source_hash("main();\r\n")}}));
  files.push_back({"/rnnoise-worklet.js", "w"});
  const EmbedResult one = embed(files, {.quality = 1});
  ASSERT_EQ(one.digests.size(), 2u);
  EXPECT_EQ(one.digests[1].key, "/rnnoise-worklet.js");
}

TEST(Embed, RefusesABuildThePageCouldNotRunFrom) {
  auto with_page = [](std::string page) { return build_files(std::move(page)); };
  // Passes when the EmbedError text contains part. If embed returns normally, ADD_FAILURE records
  // it; an exception of another type leaves the lambda and fails the test.
  auto fails_with = [](std::vector<SourceFile> files, const std::string& part) {
    try {
      embed(std::move(files), {.quality = 1});
      ADD_FAILURE() << "accepted a build that should fail with: " << part;
    } catch (const EmbedError& e) {
      EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
  };
  fails_with(with_page(std::string(kVitePage) + "<script>boot()</script>"), "index.html: inline script (line 14)");
  auto other_page = build_files();
  // The index page is good here, so the refusal must come from checking the other page.
  other_page.push_back({"/help/index.html", "<button onclick=\"x()\">"});
  fails_with(other_page, "help/index.html: inline event handler onclick");
  fails_with(with_page("<p>no script</p>"), "loads no module script");
  fails_with(with_page("<script type=module src=/assets/gone.js></script>"), "/assets/gone.js, which is not part");
  fails_with({{"/app.js", "x"}}, "has no index.html");
}

TEST(Embed, StreamsRoundTripWithinATwentyTwoBitWindow) {
  std::mt19937 random(7);
  std::string big;
  // 5 MiB is more than the 4 MiB a 22-bit window spans, so the decoder cannot reach back over the
  // whole file. Each seventh byte is random, from a fixed seed, and the rest cycle through a to m.
  for (int i = 0; i < (5 << 20); ++i) big += static_cast<char>(i % 7 == 0 ? random() % 256 : 'a' + i % 13);
  auto files = build_files();
  files.push_back({"/big.bin", big});
  files.push_back({"/empty.txt", ""});
  const EmbedResult r = embed(files, {.quality = 5, .window_bits = 22});
  ASSERT_EQ(r.files.size(), files.size());
  for (const EmbeddedFile& f : r.files) {
    const auto source = std::find_if(files.begin(), files.end(), [&](const auto& s) { return s.key == f.key; });
    EXPECT_EQ(brotli_decompress(f.compressed, f.plain_size), source->bytes) << f.key;
  }
  const auto& big_file = *std::find_if(r.files.begin(), r.files.end(), [](const auto& f) { return f.key == "/big.bin"; });
  // Header: WBITS 22 is written as 1 followed by the three bits of 5.
  EXPECT_EQ(big_file.compressed[0] & 0x0F, 0x0B);
  // The blob's size must be the sum of the stream sizes, which leaves no room for padding between
  // them.
  EXPECT_EQ(blob_bytes(r).size(), [&] {
    std::size_t n = 0;
    for (const auto& f : r.files) n += f.compressed.size();
    return n;
  }());
}

TEST(Embed, ReadsAFolderIntoSortedSlashKeys) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("qv-embed-" + std::to_string(::getpid()));
  fs::create_directories(dir / "assets" / "deep");
  // The stream is a temporary, closed at the end of its statement, so the bytes are written out
  // before read_folder runs.
  std::ofstream(dir / "index.html") << "page";
  std::ofstream(dir / "assets" / "deep" / "b.js") << "b";
  std::ofstream(dir / "assets" / "a.css") << "a";
  const auto files = read_folder(dir);
  // Removed before the checks, so a failed one leaves no folder behind and the last line can test
  // a missing folder.
  fs::remove_all(dir);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].key, "/assets/a.css");
  EXPECT_EQ(files[1].key, "/assets/deep/b.js");
  EXPECT_EQ(files[2].key, "/index.html");
  EXPECT_EQ(files[1].bytes, "b");
  EXPECT_THROW(read_folder(dir), EmbedError);
}

}  // namespace
}  // namespace qv::embed
