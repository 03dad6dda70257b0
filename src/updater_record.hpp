// What the updater remembers beside the program (the installed release, the
// one before it and the last that failed) and the digests it knows packages by.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "framework/core/result.hpp"

namespace qv::shell {

// One release as the updater remembers it.
struct InstalledRelease {
  std::string version;    // as the manifest gave it, build metadata included
  std::string signature;  // the manifest's signature text for the package
  std::string sha256;     // lower-case hex digest of the package
  std::string blake2b;    // hex BLAKE2b-512 of the package; empty in older records
};

// What the updater keeps beside the executable. The last install's fields stay
// at the top level, as older builds wrote and read them; the rest are added.
struct UpdaterRecord {
  // What the last install put in place. A package that does not report the
  // version its manifest gave would otherwise look newer to the program it
  // became, and be installed on every start.
  std::optional<InstalledRelease> installed;
  // What `installed` was before the last replacement, for putting it back.
  std::optional<InstalledRelease> before;
  // The last release that could not be installed: it is not tried again
  // while the same package is offered.
  std::optional<InstalledRelease> failed;
};

std::filesystem::path installed_release_record(const std::filesystem::path& executable);
// Parts that cannot be read are absent.
UpdaterRecord read_updater_record(const std::filesystem::path& executable);
fw::Status write_updater_record(const std::filesystem::path& executable, const UpdaterRecord& record);
// The new release is in place; what was installed before is kept as `before`.
fw::Status record_installed_release(const std::filesystem::path& executable, const InstalledRelease& release);
// `release` could not be installed; with `rolled_back` it had replaced the
// program, which is now the one from before again.
fw::Status record_failed_release(const std::filesystem::path& executable, const InstalledRelease& release,
                                 bool rolled_back);
// Nothing when there is no record or it cannot be read.
std::optional<InstalledRelease> read_installed_release(const std::filesystem::path& executable);
// Whether `executable` still is the package the record names: a program put
// there some other way is free to update again.
bool runs_installed_package(const std::filesystem::path& executable, const InstalledRelease& release);
std::string sha256_hex(std::span<const std::uint8_t> bytes);
InstalledRelease describe_package(std::string version, std::string signature, std::span<const std::uint8_t> package);

}  // namespace qv::shell
