/*
 * Looks up compressed files by key and unpacks them on demand. Both look-ups are binary searches
 * over spans that the store does not own, so the arrays behind them must be sorted and must
 * outlive it. Nothing is changed after construction, and each decompression returns a new string.
 */
#include "asset_store.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace qv::ctx {

AssetStore::AssetStore(std::span<const StoredAsset> assets, std::span<const CspDigest> global_digests,
                       std::span<const PageDigests> page_digests)
    : assets_(assets), global_digests_(global_digests), page_digests_(page_digests) {}

const StoredAsset* AssetStore::find(std::string_view key) const {
  auto it = std::lower_bound(assets_.begin(), assets_.end(), key,
                             [](const StoredAsset& a, std::string_view k) { return a.key < k; });
  // lower_bound gives the first key not less than the one sought, which may be a later key, so
  // equality must still be tested.
  return it != assets_.end() && it->key == key ? &*it : nullptr;
}

std::optional<std::string> AssetStore::decompress(const StoredAsset& asset) {
  std::string plain(asset.plain_size, '\0');
  // Goes in as the room available and comes back as the number of bytes written; the test below so
  // also refuses a stream that ends short of the recorded size.
  std::size_t decoded = plain.size();
  // Decoding into a buffer of exactly the recorded size also refuses a stream that would grow beyond it.
  const auto result = BrotliDecoderDecompress(asset.compressed.size(), asset.compressed.data(), &decoded,
                                              reinterpret_cast<std::uint8_t*>(plain.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.plain_size) return std::nullopt;
  return plain;
}

std::optional<std::string> AssetStore::get(std::string_view key) const {
  const StoredAsset* asset = find(key);
  if (!asset) return std::nullopt;
  return decompress(*asset);
}

std::vector<CspDigest> AssetStore::digests_for(std::string_view page) const {
  std::vector<CspDigest> out(global_digests_.begin(), global_digests_.end());
  auto it = std::lower_bound(page_digests_.begin(), page_digests_.end(), page,
                             [](const PageDigests& p, std::string_view k) { return p.page < k; });
  // A page without an entry of its own is no error; it simply gets the global digests.
  if (it != page_digests_.end() && it->page == page) out.insert(out.end(), it->digests.begin(), it->digests.end());
  return out;
}

}  // namespace qv::ctx
