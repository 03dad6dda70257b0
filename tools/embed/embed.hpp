// The build step that turns the web client's build folder into the embedded
// asset store: brotli-compressed files keyed by path, plus the script digests
// that join the pages' security policy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qv::embed {

struct EmbedError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct SourceFile {
  std::string key;    // "/" + path inside the build folder, "/" between folders
  std::string bytes;  // the file as built
};

struct EmbeddedFile {
  std::string key;
  std::string compressed;  // one complete brotli stream
  std::size_t plain_size = 0;
};

struct ScriptDigest {
  std::string key;     // the script it was taken from
  std::string source;  // 'sha256-<base64>'
};

struct EmbedOptions {
  int quality = 11;
  int window_bits = 22;
  unsigned threads = 0;  // 0: one per core
};

struct EmbedResult {
  std::vector<EmbeddedFile> files;  // sorted by key
  std::string main_script;          // key of the page's module script
  std::vector<ScriptDigest> digests;
  std::vector<std::string> pages;  // keys of the HTML files
};

// Every regular file below `dir`, sorted by key.
std::vector<SourceFile> read_folder(const std::filesystem::path& dir);

// What the policy would refuse in a page: inline scripts, script text beside a
// src, inline event handlers and javascript: addresses. One line per finding.
std::vector<std::string> inline_script_findings(std::string_view html);
// The src of the page's first module script, if any.
std::optional<std::string> module_script_src(std::string_view html);
// The key a reference in the page `page_key` names; nothing when it leaves the application origin.
std::optional<std::string> reference_key(std::string_view page_key, std::string_view reference);

// Every CR LF turned into LF.
std::string to_lf(std::string_view text);
// "'sha256-" + standard base64 of the SHA-256 of `text` + "'".
std::string csp_source_hash(std::string_view text);

std::string brotli_compress(std::string_view plain, int quality, int window_bits, std::string_view key);
std::optional<std::string> brotli_decompress(std::string_view compressed, std::size_t plain_size);

// The scripts besides the main one that get a digest, in this order, when the
// build has them. Chunks the main script loads itself are covered by 'self'.
inline constexpr const char* kWorkletScripts[] = {"/rnnoise-processor.js", "/rnnoise-worklet.js"};

// Compresses every file and computes the digests: the main script as built,
// then each of kWorkletScripts there is, with CR LF turned into LF.
// Throws EmbedError for a build the view could not run.
EmbedResult embed(std::vector<SourceFile> files, const EmbedOptions& options);

// The compressed streams, one after another, in key order.
std::string blob_bytes(const EmbedResult& result);
// C++ source defining qv::ctx::embedded_store() over the blob at `blob_path`.
std::string table_source(const EmbedResult& result, const std::filesystem::path& blob_path, std::string_view blob);

// Writes only when the content differs, so an unchanged build recompiles nothing.
void write_if_changed(const std::filesystem::path& path, std::string_view content);

}  // namespace qv::embed
