// The release manifest of the update endpoint: semantic versions and their
// order, the publication timestamp, the platform keys and the manifest itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/result.hpp"

namespace qv::shell {

struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre_release, build;  // dot-separated identifiers
};

// Strict major.minor.patch[-pre][+build]; leading zeros refused.
std::optional<Version> parse_version(std::string_view text);
std::string format_version(const Version& v);
// <0, 0, >0 by semantic-version precedence; build metadata is ignored.
int compare_versions(const Version& a, const Version& b);
bool is_newer(const Version& candidate, const Version& running);

struct Timestamp {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::uint32_t nanos = 0;
  int offset_seconds = 0;
};

// RFC 3339 with an offset ("Z" or ±HH:MM); a date that does not exist is refused.
std::optional<Timestamp> parse_rfc3339(std::string_view text);
// "2025-03-01 18:30:15.25 +03:00:00": the manifest's own offset, hour without a
// leading zero, the fewest fraction digits that hold it ("0" on a whole second).
std::string format_pub_date(const Timestamp& t);

struct PlatformEntry {
  std::string url;
  std::string signature;
};

struct Manifest {
  Version version;
  std::optional<std::string> notes;
  std::optional<Timestamp> pub_date;
  // Per-platform entries in the manifest's order, or the single package.
  std::vector<std::pair<std::string, PlatformEntry>> platforms;
  std::optional<PlatformEntry> single;
};

fw::Result<Manifest> parse_manifest(std::string_view body);

// The keys to look for, in order: os-arch-kind, then os-arch.
std::vector<std::string> platform_keys(std::string_view os, std::string_view arch, std::string_view kind);
// The entry for the first key present; nullopt when none is.
std::optional<PlatformEntry> select_entry(const Manifest& manifest, const std::vector<std::string>& keys);

// The endpoint with {{current_version}}, {{target}}, {{arch}} and {{bundle_type}}
// replaced, also in their percent-encoded spelling.
std::string substitute_endpoint(std::string endpoint, std::string_view current_version, std::string_view target,
                                std::string_view arch, std::string_view bundle_type);

}  // namespace qv::shell
