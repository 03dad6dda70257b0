// Command-channel figures in the real web view: invoke round trips and passing
// a 25 MiB byte argument from the page to the shell. Needs a display.
#include <cstdio>
#include <string>

#include "framework/core/args.hpp"
#include "framework/qt/qt_backend.hpp"

namespace {

// The script must be loaded as a module, because it uses await at its top level.
const char* kPage = R"(<!doctype html><html><head><meta charset="utf-8"><title>bridge bench</title>
<script type="module" src="/bench.js"></script></head><body>bench</body></html>)";

const char* kScript = R"JS(
const q = window.__QUORVEL__;
const quantile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
const report = {};
for (let i = 0; i < 50; i++) await q.invoke('bench_noop');
const times = [];
for (let i = 0; i < 1000; i++) {
  const t0 = performance.now();
  await q.invoke('bench_noop', { n: i });
  times.push(performance.now() - t0);
}
times.sort((a, b) => a - b);
report.invoke_median_ms = quantile(times, 0.5);
report.invoke_p99_ms = quantile(times, 0.99);
let t0 = performance.now();
await Promise.all(Array.from({ length: 1000 }, (_, i) => q.invoke('bench_noop', { n: i })));
report.concurrent_1000_ms = performance.now() - t0;
const bytes = new Uint8Array(25 * 1024 * 1024);
for (let i = 0; i < bytes.length; i += 4096) bytes[i] = i & 255;
for (let run = 0; run < 3; run++) {
  t0 = performance.now();
  const size = await q.invoke('bench_bytes', { data: bytes });
  report['bytes_25mib_ms_run' + run] = performance.now() - t0;
  report.bytes_received = size;
}
await q.invoke('bench_report', { report });
)JS";

}  // namespace

int main(int argc, char** argv) {
  using namespace qv::fw;
  auto process = capture_process(argc, argv);
  Context context;
  context.product_name = "bridge-bench";
  context.identifier = "com.vomo.quorvel.bench";
  WindowConfig window;
  window.label = "main";
  window.url = "index.html";
  window.width = 800;
  window.height = 600;
  context.windows = {window};
  // Only an address containing "/bench.js" gets the script; any other request gets the page, so
  // this handler never answers with an error.
  context.assets = [](std::string_view origin, std::string_view uri) {
    AssetResponse r;
    r.headers = {{"Access-Control-Allow-Origin", std::string(origin)}};
    const bool script = uri.find("/bench.js") != std::string_view::npos;
    r.content_type = script ? "text/javascript" : "text/html";
    r.body = script ? kScript : kPage;
    return r;
  };

  auto builder = Builder::default_builder();
  // The return value tells whether the command was recognised: false for an unknown name, true
  // once a branch has dealt with it. The page awaits each call, so a branch that never answers
  // would stall the script.
  builder.invoke_handler([](Invocation& inv) {
    if (inv.command == "bench_noop") {
      inv.responder->resolve(nullptr);
    } else if (inv.command == "bench_bytes") {
      // Only the size goes back, so the time measured is that of the bytes travelling from page to
      // shell, with next to nothing on the return path.
      ArgReader args(inv);
      if (auto bytes = args.bytes("data")) inv.responder->resolve(bytes->size());
    } else if (inv.command == "bench_report") {
      std::printf("%s\n", inv.args["report"].dump(2).c_str());
      inv.responder->resolve(nullptr);
      // The figures are printed and the call is answered before the exit is requested.
      inv.app->exit(0);
    } else {
      return false;
    }
    return true;
  });
  // The context is moved into the application here and must be complete by now. The process data
  // is used again for the backend and the builder, so it is passed without a move.
  auto app = builder.build(qt::make_backend(process), std::move(context), process);
  if (!app) {
    std::fprintf(stderr, "bench: %s\n", app.error().message.c_str());
    return 1;
  }
  int code = app.value()->run();
  // The backend is shut down after the event loop has returned and before the process exits with
  // the loop's code.
  app.value()->backend().shutdown();
  exit_process(code);
}
