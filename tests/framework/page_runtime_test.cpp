// The page-side runtime of the command channel, run in Node with a fake
// transport: what a page sees when the shell's messages cross a reload.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "framework/core/json.hpp"
#include "framework/core/page_runtime.hpp"

namespace qv::fw {
namespace {

// Loads the runtime into a fresh context per page load, as the view does.
constexpr const char* kHarness = R"JS(
const vm = require('vm');
const fs = require('fs');
const source = fs.readFileSync(process.argv[2], 'utf8');
function loadPage() {
  const sent = [];
  const transport = { windowLabel: 'main', onmessage: null, send(text) { sent.push(JSON.parse(text)); } };
  const window = { __QUORVEL_TRANSPORT__: transport };
  vm.runInContext(source, vm.createContext({ window, TextEncoder, TextDecoder }));
  return { q: window.__QUORVEL__, sent, deliver: (m) => transport.onmessage(JSON.stringify(m)) };
}
const settled = (p) => p.then((v) => ({ ok: v }), (e) => ({ err: e }));
(async () => {
  // The old page asks for something slow and registers a callback, then reloads.
  const old = loadPage();
  old.q.invoke('slow_command');
  const oldCallback = old.q.transformCallback(() => {});
  const oldRequest = old.sent[0].id;

  const page = loadPage();
  const seen = [];
  const callback = page.q.transformCallback((payload) => seen.push(payload));
  const answer = settled(page.q.invoke('fast_command'));
  const request = page.sent[0].id;
  // The shell delivers the old page's messages to whatever page is shown now.
  page.deliver({ reply: oldRequest, ok: true, value: 'meant for the old page' });
  page.deliver({ callback: oldCallback, payload: 'meant for the old page' });
  page.deliver({ reply: request, ok: true, value: 'own answer' });
  page.deliver({ callback, payload: 'own message' });
  console.log(JSON.stringify({ answer: await answer, seen, request, callback }));
})();
)JS";

// Returns everything node printed, or an empty string when the shell could not be started. Errors
// are merged into the same stream, so a script that throws leaves its stack trace in the text,
// where the caller's failure message shows it.
std::string run_node(const std::filesystem::path& harness, const std::filesystem::path& runtime) {
  const std::string command = "node '" + harness.string() + "' '" + runtime.string() + "' 2>&1";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// Both pages run the same script in separate contexts, and the new page gets the old page's reply
// and callback message before its own. If numbering began at the same value on each load, the old
// reply would match the new request and settle it first, and the answer would be the text meant
// for the old page.
TEST(PageRuntime, MessagesMeantForThePageBeforeAReloadSettleNothing) {
  if (std::system("command -v node >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
  // The process id keeps test processes running side by side out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("qv-runtime-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // Each stream is a temporary that closes at the end of its statement, so both files are complete
  // before node opens them.
  std::ofstream(dir / "harness.js") << kHarness;
  std::ofstream(dir / "runtime.js") << kPageRuntimeScript;
  const std::string out = run_node(dir / "harness.js", dir / "runtime.js");
  // Removed before the checks, because a failed ASSERT returns from the test at once.
  std::filesystem::remove_all(dir);

  // With exceptions off, unreadable output becomes a discarded value, which is not an object, so
  // the next check fails and prints the raw text.
  const Json result = Json::parse(out, nullptr, false);
  ASSERT_TRUE(result.is_object()) << out;
  EXPECT_EQ(result["answer"], Json({{"ok", "own answer"}}));
  EXPECT_EQ(result["seen"], Json::array({"own message"}));
  // The numbers travel as JSON numbers the shell reads as integers.
  for (const char* key : {"request", "callback"}) {
    ASSERT_TRUE(result[key].is_number_integer()) << key;
    // JavaScript numbers are doubles, which hold every integer exactly only up to 2^53. Above that
    // neighbours merge: 2^53 + 1 reads back as 2^53, and a reply could match the wrong request.
    EXPECT_LT(result[key].get<std::uint64_t>(), std::uint64_t{1} << 53) << key;
  }
}

}  // namespace
}  // namespace qv::fw
