// An asset store built in memory from plain files, for serving tests.
#pragma once

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "context/asset_store.hpp"
#include "tools/embed/embed.hpp"

namespace qv::test {

// Compresses plain files with brotli in memory and builds over them the asset store that serving
// tests query. The constructor first copies keys, streams and page digests into deques, then
// points the asset and page lists at those copies, and creates the store last. Afterwards damage
// can swap an asset's stream while its recorded plain size stays.
class FixtureStore {
 public:
  using Files = std::vector<std::pair<std::string, std::string>>;
  using Pages = std::vector<std::pair<std::string, std::vector<ctx::CspDigest>>>;

  explicit FixtureStore(Files files, std::vector<ctx::CspDigest> global = {}, Pages pages = {})
      : global_(std::move(global)) {
    std::sort(files.begin(), files.end());
    for (auto& [key, plain] : files) {
      const std::string& k = text_.emplace_back(key);
      const std::string& c = text_.emplace_back(embed::brotli_compress(plain, 5, 22, key));
      // The last value is the plain length, not the stream's: "just words" records 10.
      assets_.push_back({k, {reinterpret_cast<const std::uint8_t*>(c.data()), c.size()}, plain.size()});
    }
    std::sort(pages.begin(), pages.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [page, digests] : pages) {
      const std::string& p = text_.emplace_back(page);
      const auto& d = page_lists_.emplace_back(std::move(digests));
      pages_.push_back({p, d});
    }
    store_.emplace(assets_, global_, pages_);
  }
  // A copied list would still view the strings of the fixture it came from, so copying is off.
  FixtureStore(const FixtureStore&) = delete;
  FixtureStore& operator=(const FixtureStore&) = delete;

  // Replaces the compressed bytes of `key` (a damaged stream).
  void damage(const std::string& key, std::string bytes) {
    for (auto& a : assets_)
      if (a.key == key) {
        // Appending to a deque moves no earlier string, so the other views stay valid.
        const std::string& c = text_.emplace_back(std::move(bytes));
        a.compressed = {reinterpret_cast<const std::uint8_t*>(c.data()), c.size()};
      }
  }

  const ctx::AssetStore& store() const { return *store_; }

 private:
  std::deque<std::string> text_;  // stable addresses for the views below
  std::vector<ctx::StoredAsset> assets_;
  std::vector<ctx::CspDigest> global_;
  std::deque<std::vector<ctx::CspDigest>> page_lists_;
  std::vector<ctx::PageDigests> pages_;
  std::optional<ctx::AssetStore> store_;
};

}  // namespace qv::test
