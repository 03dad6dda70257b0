// Figures for the embedded web client: how long the build step takes, how
// much the store weighs against the plain files, and what one request for the
// main script costs (look-up plus decompression, and the whole answer).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "context/asset_server.hpp"
#include "context/asset_store.hpp"
#include "context/csp.hpp"
#include "tools/embed/embed.hpp"

namespace {

constexpr const char* kOrigin = "quorvel-app://localhost";

// Reads the page from the store, takes the address of its module script and resolves it against
// "/index.html" into a store key. The benchmarks so follow whatever script name the build
// produced. A missing or damaged page makes value() throw, which ends the run.
std::string main_script_key() {
  const auto& store = qv::ctx::embedded_store();
  const auto src = qv::embed::module_script_src(store.get("/index.html").value()).value();
  return qv::embed::reference_key("/index.html", src).value();
}

// The folder is read once, before any timing, so the figures cover embedding alone and not disk
// access. Three qualities by two thread settings give six timed runs over the same files.
void print_build_step() {
  const auto files = qv::embed::read_folder(QV_WEB_DIST);
  std::size_t plain = 0;
  for (const auto& f : files) plain += f.bytes.size();
  std::printf("build step on %s: %zu files, %zu bytes\n", QV_WEB_DIST, files.size(), plain);
  for (int quality : {QV_BUILD_QUALITY, 9, 5}) {
    for (unsigned threads : {0u, 1u}) {
      const auto start = std::chrono::steady_clock::now();
      const auto result = qv::embed::embed(files, {.quality = quality, .window_bits = 22, .threads = threads});
      // The clock is read as soon as embed returns, so the later blob_bytes call does not count
      // towards the time.
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      std::printf("  quality %2d, %s: %8.1f ms -> %zu bytes compressed\n", quality,
                  threads ? "1 thread " : "all cores", ms, qv::embed::blob_bytes(result).size());
    }
  }
}

// The percentage is compressed over plain, so smaller is better: 250 bytes stored for 1000 plain
// prints 25.0%.
void print_sizes() {
  const auto& store = qv::ctx::embedded_store();
  std::size_t plain = 0, compressed = 0;
  for (const auto& a : store.assets()) {
    plain += a.plain_size;
    compressed += a.compressed.size();
  }
  std::printf("embedded store: %zu files, %zu bytes compressed of %zu plain (%.1f%%)\n", store.assets().size(),
              compressed, plain, 100.0 * static_cast<double>(compressed) / static_cast<double>(plain));
  // The key is a string_view and need not end in a zero byte, so it is copied into a std::string
  // before printf reads it as %s.
  const auto* main = store.find(main_script_key());
  std::printf("main script %s: %zu bytes compressed of %zu plain\n", std::string(main->key).c_str(),
              main->compressed.size(), main->plain_size);
}

void BM_FindAndDecompressMainScript(benchmark::State& state) {
  const auto& store = qv::ctx::embedded_store();
  // The key is worked out before the loop because finding it decompresses and parses the page,
  // which would swamp the look-up being measured.
  const std::string key = main_script_key();
  for (auto _ : state) {
    auto bytes = qv::ctx::AssetStore::decompress(*store.find(key));
    benchmark::DoNotOptimize(bytes);
  }
  // Throughput counts plain bytes, so it reads as the speed of decompressed output.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(store.find(key)->plain_size));
}
BENCHMARK(BM_FindAndDecompressMainScript)->Unit(benchmark::kMillisecond);

void BM_ServeMainScript(benchmark::State& state) {
  const std::string policy = qv::ctx::policy_in_effect();
  const std::string uri = std::string(kOrigin) + main_script_key();
  for (auto _ : state) {
    auto response = qv::ctx::serve_asset(qv::ctx::embedded_store(), policy, kOrigin, uri);
    benchmark::DoNotOptimize(response);
  }
}
BENCHMARK(BM_ServeMainScript)->Unit(benchmark::kMillisecond);

void BM_ServePage(benchmark::State& state) {
  const std::string policy = qv::ctx::policy_in_effect();
  // Unless the store holds a file of this name, the first three candidates of serve_asset miss and
  // "/index.html" answers. The figure so includes those look-ups, their debug log calls and the
  // policy work on the page.
  const std::string uri = std::string(kOrigin) + "/invite/AbC123";
  for (auto _ : state) {
    auto response = qv::ctx::serve_asset(qv::ctx::embedded_store(), policy, kOrigin, uri);
    benchmark::DoNotOptimize(response);
  }
}
BENCHMARK(BM_ServePage)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Both tables are printed before the benchmark flags are parsed, so they appear whatever filter
  // is given.
  print_build_step();
  print_sizes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
