// The embedded web client: every file of its build, brotli-compressed, keyed by
// path, with the script digests its pages are served with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "context/csp.hpp"

namespace qv::ctx {

struct StoredAsset {
  std::string_view key;                     // "/" + the file's path in the build, "/" between folders
  std::span<const std::uint8_t> compressed;  // one complete brotli stream
  std::size_t plain_size;
};

struct PageDigests {
  std::string_view page;  // an asset key ending in ".html"
  std::span<const CspDigest> digests;
};

// Read-only and shared by every request; no lock needed.
class AssetStore {
 public:
  // `assets` and `pages` must be sorted by key (byte order); the generator writes them so.
  AssetStore(std::span<const StoredAsset> assets, std::span<const CspDigest> global_digests,
             std::span<const PageDigests> page_digests);

  const StoredAsset* find(std::string_view key) const;
  // The plain bytes, decompressed afresh; nothing when the stream is damaged.
  static std::optional<std::string> decompress(const StoredAsset& asset);
  // The decompressed bytes of `key`; nothing when it is missing or damaged.
  std::optional<std::string> get(std::string_view key) const;
  // The global digests followed by the page's own.
  std::vector<CspDigest> digests_for(std::string_view page) const;

  std::span<const StoredAsset> assets() const { return assets_; }
  std::span<const CspDigest> global_digests() const { return global_digests_; }
  std::span<const PageDigests> page_digests() const { return page_digests_; }

 private:
  std::span<const StoredAsset> assets_;
  std::span<const CspDigest> global_digests_;
  std::span<const PageDigests> page_digests_;
};

// The store generated from the web client's build (linked into qv_context).
const AssetStore& embedded_store();

}  // namespace qv::ctx
