// qv_embed --dist DIR --source OUT.cpp --blob OUT.bin [--quality N] [--window BITS]
// Fails (exit 1, with the reason) on a build the view could not run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/embed/embed.hpp"

// Reads flag and value pairs, then runs the build as one chain: folder to compressed files, those
// to a single blob, and both to the generated source. Bad usage returns 2 before any file is read;
// an exception from the chain returns 1 with its message.
int main(int argc, char** argv) {
  std::string dist, source, blob_path;
  qv::embed::EmbedOptions options;
  // With three pairs argc is 7, so i takes 1, 3 and 5.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i], value = argv[i + 1];
    if (flag == "--dist") dist = value;
    else if (flag == "--source") source = value;
    else if (flag == "--blob") blob_path = value;
    else if (flag == "--quality") options.quality = std::atoi(value.c_str());
    else if (flag == "--window") options.window_bits = std::atoi(value.c_str());
    else {
      std::fprintf(stderr, "qv_embed: unknown option %s\n", flag.c_str());
      return 2;
    }
  }
  if (dist.empty() || source.empty() || blob_path.empty() || options.quality < 0 || options.quality > 11 ||
      options.window_bits < 10 || options.window_bits > 24) {
    std::fprintf(stderr, "usage: qv_embed --dist DIR --source OUT.cpp --blob OUT.bin [--quality 0-11] [--window 10-24]\n");
    return 2;
  }
  try {
    const auto start = std::chrono::steady_clock::now();
    auto result = qv::embed::embed(qv::embed::read_folder(dist), options);
    const std::string blob = qv::embed::blob_bytes(result);
    // embed() has checked the pages and every round trip by now, so a refused build leaves both
    // outputs as they were.
    qv::embed::write_if_changed(blob_path, blob);
    // The source carries the blob's SHA-256, so a changed blob also changes this text and gets it
    // rewritten, even when sizes and offsets stay equal.
    qv::embed::write_if_changed(source, qv::embed::table_source(result, blob_path, blob));
    std::size_t plain = 0;
    for (const auto& f : result.files) plain += f.plain_size;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::printf("qv_embed: %zu files, %zu bytes plain, %zu compressed (quality %d), %zu script digests, %lld ms\n",
                result.files.size(), plain, blob.size(), options.quality, result.digests.size(),
                static_cast<long long>(ms));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qv_embed: %s\n", e.what());
    return 1;
  }
  return 0;
}
