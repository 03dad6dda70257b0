/*
 * Keeps a small JSON record beside the executable and computes the digests that identify packages.
 * Each record_ function reads the whole record, shifts its entries and writes it back, so entries
 * it does not touch survive. Nothing here locks the file, so two updates of the record at once
 * could lose one of them. Reading never reports an error: a missing or malformed record looks like
 * an empty one.
 */
#include "updater_record.hpp"

#include <sodium.h>

#include <fstream>
#include <iterator>
#include <utility>

#include "framework/core/json.hpp"
#include "src/transfer_commands.hpp"
#include "src/updater_minisign.hpp"

namespace qv::shell {

// Symbolic links are resolved first, so a link and its target share one record. For /opt/app/qv it
// is /opt/app/.qv.installed-release. If resolving fails, the path is used as given.
std::filesystem::path installed_release_record(const std::filesystem::path& executable) {
  std::error_code ec;
  auto target = std::filesystem::weakly_canonical(executable, ec);
  if (ec) target = executable;
  return target.parent_path() / ("." + target.filename().string() + ".installed-release");
}

namespace {

fw::Json release_json(const InstalledRelease& release) {
  fw::Json j = fw::Json::object();
  j["version"] = release.version;
  j["signature"] = release.signature;
  j["sha256"] = release.sha256;
  j["blake2b"] = release.blake2b;
  return j;
}

std::optional<InstalledRelease> release_from(const fw::Json& j) {
  InstalledRelease release;
  if (!j.is_object()) return std::nullopt;
  // These three must all be present as strings, or the release counts as absent; a half-filled one
  // is never returned.
  for (auto [key, field] : {std::pair{"version", &release.version}, std::pair{"signature", &release.signature},
                            std::pair{"sha256", &release.sha256}}) {
    if (!j.contains(key) || !j[key].is_string()) return std::nullopt;
    *field = j[key].get<std::string>();
  }
  // Added later: a record without it is still whole.
  if (j.contains("blake2b") && j["blake2b"].is_string()) release.blake2b = j["blake2b"].get<std::string>();
  return release;
}

}  // namespace

UpdaterRecord read_updater_record(const std::filesystem::path& executable) {
  UpdaterRecord record;
  std::ifstream in(installed_release_record(executable), std::ios::binary);
  if (!in) return record;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // With exceptions turned off, malformed text yields a value that is not an object, which the
  // next check turns into an empty record.
  const fw::Json j = fw::Json::parse(text, nullptr, false);
  if (!j.is_object()) return record;
  record.installed = release_from(j);
  if (j.contains("before")) record.before = release_from(j["before"]);
  if (j.contains("failed")) record.failed = release_from(j["failed"]);
  return record;
}

fw::Status write_updater_record(const std::filesystem::path& executable, const UpdaterRecord& record) {
  // Without an installed release the top level has no version, so reading the file back leaves
  // `installed` absent while `before` and `failed` are still found.
  fw::Json j = record.installed ? release_json(*record.installed) : fw::Json::object();
  if (record.before) j["before"] = release_json(*record.before);
  if (record.failed) j["failed"] = release_json(*record.failed);
  const std::string text = fw::dump_json(j);
  return write_downloaded_file(installed_release_record(executable), std::vector<std::uint8_t>(text.begin(), text.end()));
}

fw::Status record_installed_release(const std::filesystem::path& executable, const InstalledRelease& release) {
  UpdaterRecord record = read_updater_record(executable);
  // With A installed and B arriving, `installed` becomes B and `before` becomes A; an older
  // `before` is dropped. `failed` is left as it was.
  record.before = std::exchange(record.installed, release);
  return write_updater_record(executable, record);
}

fw::Status record_failed_release(const std::filesystem::path& executable, const InstalledRelease& release,
                                 bool rolled_back) {
  UpdaterRecord record = read_updater_record(executable);
  // With B installed over A, a rollback makes A the installed release again, empties `before` and
  // leaves B to be stored as failed. Without a rollback, `installed` and `before` stay unchanged.
  if (rolled_back) record.installed = std::exchange(record.before, std::nullopt);
  record.failed = release;
  return write_updater_record(executable, record);
}

std::optional<InstalledRelease> read_installed_release(const std::filesystem::path& executable) {
  return read_updater_record(executable).installed;
}

namespace {
// Hashes data in pieces, so a file need not be held in memory. hex() finalises the state, so it is
// called once, after the last add().
class Sha256 {
 public:
  Sha256() {
    (void)sodium_init();  // idempotent; SHA-256 needs nothing it could fail at
    crypto_hash_sha256_init(&state_);
  }
  void add(const void* data, std::size_t size) {
    crypto_hash_sha256_update(&state_, static_cast<const unsigned char*>(data), size);
  }
  std::string hex() {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state_, digest);
    char text[2 * crypto_hash_sha256_BYTES + 1];
    return sodium_bin2hex(text, sizeof text, digest, sizeof digest);
  }

 private:
  crypto_hash_sha256_state state_;
};
}  // namespace

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  Sha256 hash;
  hash.add(bytes.data(), bytes.size());
  return hash.hex();
}

InstalledRelease describe_package(std::string version, std::string signature, std::span<const std::uint8_t> package) {
  return {std::move(version), std::move(signature), sha256_hex(package), blake2b512_hex(package)};
}

bool runs_installed_package(const std::filesystem::path& executable, const InstalledRelease& release) {
  std::ifstream in(executable, std::ios::binary);
  if (!in) return false;
  Sha256 hash;
  // A 100000-byte file arrives as 65536 and then 34464 bytes. The second read fails for being
  // short, yet its bytes count, which is why the loop also tests gcount().
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) hash.add(buffer, static_cast<std::size_t>(in.gcount()));
  // Reaching the end of the file also fails the stream, so bad() is what singles out a real read
  // error. The comparison is on text and expects lower-case hex.
  return !in.bad() && hash.hex() == release.sha256;
}

}  // namespace qv::shell
