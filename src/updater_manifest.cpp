/*
 * Reads a release manifest from JSON, ranks versions and picks the download that fits a platform.
 * parse_manifest checks the whole body through parse_version and parse_rfc3339 and either fills a
 * Manifest or returns an error saying which part was refused. The caller can then ask is_newer
 * whether the release outranks the running one and hand the list from platform_keys to
 * select_entry. The functions keep no state between calls, and the parsers turn malformed text
 * into an empty result or an error value.
 */
#include "updater_manifest.hpp"

#include <charconv>
#include <cstdio>

#include "framework/core/json.hpp"

namespace qv::shell {

namespace {

bool is_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Refuses leading zeros, so "0" and "10" pass but "01" does not. A number too large for 64 bits is
// reported by from_chars and refused too, never wrapped.
std::optional<std::uint64_t> parse_number(std::string_view s) {
  if (!is_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Empty pieces are kept: "1..2" gives three parts and an empty text gives one empty part. The
// callers depend on this to refuse stray separators. The parts are views into `s` and must not
// outlive it.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    auto at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// Appends to `out` as it goes, so after a failure `out` may hold the identifiers before the bad
// one; parse_version then drops the whole Version.
bool parse_identifiers(std::string_view s, bool pre_release, std::vector<std::string>& out) {
  for (auto id : split(s, '.')) {
    if (id.empty()) return false;
    for (char c : id)
      if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-')) return false;
    // Numeric identifiers are ranked by length in compare_identifiers, hence no leading zeros in a
    // pre-release. Build metadata is not ranked, so "+001" is accepted.
    if (pre_release && is_digits(id) && id.size() > 1 && id[0] == '0') return false;
    out.emplace_back(id);
  }
  return true;
}

int compare_identifiers(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const bool an = is_digits(a[i]), bn = is_digits(b[i]);
    if (an && bn) {
      // Numbers without leading zeros: the longer is larger.
      std::string_view x = a[i], y = b[i];
      while (x.size() > 1 && x[0] == '0') x.remove_prefix(1);
      while (y.size() > 1 && y[0] == '0') y.remove_prefix(1);
      // Comparing as text avoids any overflow, however long the number: "9" against "10" is
      // settled by length, "10" against "12" by the digits.
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      if (int c = x.compare(y)) return c < 0 ? -1 : 1;
    } else if (an != bn) {
      // A numeric identifier ranks below one with letters or dashes, so "1.0.0-1" comes before
      // "1.0.0-alpha".
      return an ? -1 : 1;
    } else if (int c = a[i].compare(b[i])) {
      return c < 0 ? -1 : 1;
    }
  }
  // All shared identifiers are equal here, and the longer list ranks higher: "alpha" comes before
  // "alpha.1".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// `m` must be 1 to 12, as it indexes the table directly.
int days_in_month(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap_year(y) ? 29 : days[m - 1];
}

// Checks the bounds itself, so it may be called before the length of `s` is known. `out` is
// changed even when a later character fails.
bool fixed_digits(std::string_view s, std::size_t at, std::size_t count, int& out) {
  if (at + count > s.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  Version v;
  // Build metadata is cut off before looking for the dash because it may contain one itself: in
  // "1.2.3+a-b" the dash does not start a pre-release.
  auto plus = text.find('+');
  if (plus != std::string_view::npos) {
    if (!parse_identifiers(text.substr(plus + 1), false, v.build)) return std::nullopt;
    text = text.substr(0, plus);
  }
  // The first dash is the separator and later ones belong to the identifiers: "1.0.0-rc-1" has the
  // single pre-release identifier "rc-1".
  auto dash = text.find('-');
  if (dash != std::string_view::npos) {
    if (!parse_identifiers(text.substr(dash + 1), true, v.pre_release)) return std::nullopt;
    text = text.substr(0, dash);
  }
  auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  auto major = parse_number(core[0]), minor = parse_number(core[1]), patch = parse_number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

std::string format_version(const Version& v) {
  std::string s = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  auto join = [&s](char lead, const std::vector<std::string>& ids) {
    for (std::size_t i = 0; i < ids.size(); ++i) s += (i == 0 ? lead : '.') + ids[i];
  };
  join('-', v.pre_release);
  join('+', v.build);
  return s;
}

int compare_versions(const Version& a, const Version& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  // A pre-release ranks below the release itself.
  if (a.pre_release.empty() != b.pre_release.empty()) return a.pre_release.empty() ? 1 : -1;
  // Build metadata takes no part: a release that differs from the running one
  // only there is the same release, and must not install itself again and again.
  return compare_identifiers(a.pre_release, b.pre_release);
}

bool is_newer(const Version& candidate, const Version& running) { return compare_versions(candidate, running) > 0; }

std::optional<Timestamp> parse_rfc3339(std::string_view s) {
  Timestamp t;
  // The order matters: the length test comes before the direct indexing, which reaches up to
  // s[16].
  if (!fixed_digits(s, 0, 4, t.year) || s.size() < 19 || s[4] != '-' || !fixed_digits(s, 5, 2, t.month) ||
      s[7] != '-' || !fixed_digits(s, 8, 2, t.day) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') ||
      !fixed_digits(s, 11, 2, t.hour) || s[13] != ':' || !fixed_digits(s, 14, 2, t.minute) || s[16] != ':' ||
      !fixed_digits(s, 17, 2, t.second))
    return std::nullopt;
  // The month is tested before days_in_month uses it. A leap second written as 60 is refused.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > days_in_month(t.year, t.month) || t.hour > 23 ||
      t.minute > 59 || t.second > 59)
    return std::nullopt;
  std::size_t at = 19;
  if (at < s.size() && s[at] == '.') {
    ++at;
    std::size_t digits = 0;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
      // Beyond nanoseconds the digits are dropped.
      if (digits < 9) t.nanos = t.nanos * 10 + static_cast<std::uint32_t>(s[at] - '0');
      ++digits;
      ++at;
    }
    if (digits == 0) return std::nullopt;
    // Scales a short fraction up to nanoseconds: ".25" was read as 25 and is multiplied by ten
    // seven times, giving 250000000.
    for (std::size_t i = digits; i < 9; ++i) t.nanos *= 10;
  }
  // A time without a zone is refused, since its offset would be unknown.
  if (at >= s.size()) return std::nullopt;
  if ((s[at] == 'Z' || s[at] == 'z') && at + 1 == s.size()) {
    t.offset_seconds = 0;
    return t;
  }
  if ((s[at] != '+' && s[at] != '-') || s.size() != at + 6 || s[at + 3] != ':') return std::nullopt;
  int oh = 0, om = 0;
  if (!fixed_digits(s, at + 1, 2, oh) || !fixed_digits(s, at + 4, 2, om) || oh > 23 || om > 59) return std::nullopt;
  // "-05:30" becomes -(5 * 3600 + 30 * 60) = -19800 seconds.
  t.offset_seconds = (oh * 3600 + om * 60) * (s[at] == '-' ? -1 : 1);
  return t;
}

// Prints the time in its own offset without converting it, the hour unpadded:
// "2024-05-01T09:05:00.25+02:00" becomes "2024-05-01 9:05:00.25 +02:00:00".
std::string format_pub_date(const Timestamp& t) {
  char date[32];
  if (t.year > 9999)
    std::snprintf(date, sizeof date, "+%d-%02d-%02d", t.year, t.month, t.day);
  else
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", t.year, t.month, t.day);
  std::string fraction = "0";
  if (t.nanos != 0) {
    char digits[16];
    // Padding to nine digits keeps the leading zeros that carry the value: 5000000 gives
    // "005000000", trimmed to "005". The trimming ends because nanos is not zero.
    std::snprintf(digits, sizeof digits, "%09u", t.nanos);
    fraction = digits;
    while (fraction.back() == '0') fraction.pop_back();
  }
  const int offset = t.offset_seconds < 0 ? -t.offset_seconds : t.offset_seconds;
  char rest[64];
  std::snprintf(rest, sizeof rest, " %d:%02d:%02d.%s %c%02d:%02d:%02d", t.hour, t.minute, t.second, fraction.c_str(),
                t.offset_seconds < 0 ? '-' : '+', offset / 3600, offset / 60 % 60, offset % 60);
  return date + std::string(rest);
}

fw::Result<Manifest> parse_manifest(std::string_view body) {
  auto fail = [](std::string why) { return fw::Error{"invalid release manifest: " + why}; };
  // With exceptions turned off, broken JSON comes back as a discarded value, which the next line
  // turns into an error.
  fw::Json json = fw::Json::parse(body, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return fail("not a JSON object");
  Manifest m;

  // Either key may carry the version, but with both present it would be unclear which one counts.
  if (json.contains("version") && json.contains("name")) return fail("both version and name");
  const char* version_key = json.contains("version") ? "version" : "name";
  if (!json.contains(version_key) || !json[version_key].is_string()) return fail("no version");
  // A view into the string held by `json`, so a leading "v" can be dropped without a copy:
  // "v1.2.3" is read as "1.2.3".
  std::string_view version_text = json[version_key].get_ref<const std::string&>();
  while (!version_text.empty() && version_text.front() == 'v') version_text.remove_prefix(1);
  auto version = parse_version(version_text);
  if (!version) return fail("version is not a semantic version");
  m.version = *version;

  // A null counts as absent for notes and pub_date; any other type that is not text fails the
  // manifest.
  if (json.contains("notes") && !json["notes"].is_null()) {
    if (!json["notes"].is_string()) return fail("notes is not text");
    m.notes = json["notes"].get<std::string>();
  }
  if (json.contains("pub_date") && !json["pub_date"].is_null()) {
    if (!json["pub_date"].is_string()) return fail("pub_date is not text");
    m.pub_date = parse_rfc3339(json["pub_date"].get_ref<const std::string&>());
    if (!m.pub_date) return fail("pub_date is not an RFC 3339 timestamp");
  }

  auto entry = [](const fw::Json& j) -> std::optional<PlatformEntry> {
    if (!j.is_object() || !j.contains("url") || !j.contains("signature") || !j["url"].is_string() ||
        !j["signature"].is_string())
      return std::nullopt;
    return PlatformEntry{j["url"].get<std::string>(), j["signature"].get<std::string>()};
  };
  if (json.contains("platforms")) {
    if (!json["platforms"].is_object()) return fail("platforms is not an object");
    // One incomplete entry fails the whole manifest, even when it belongs to a platform this
    // program does not run on.
    for (const auto& [key, value] : json["platforms"].items()) {
      auto e = entry(value);
      if (!e) return fail("platform " + key + " lacks url or signature");
      m.platforms.emplace_back(key, std::move(*e));
    }
  } else {
    // Without "platforms" the top-level object itself is read as the one entry, from its own url
    // and signature.
    m.single = entry(json);
    if (!m.single) return fail("no platforms and no url with signature");
  }
  return m;
}

// The more specific key comes first, as select_entry takes the earliest match: "linux-x86_64-deb"
// is tried before "linux-x86_64".
std::vector<std::string> platform_keys(std::string_view os, std::string_view arch, std::string_view kind) {
  std::string base = std::string(os) + "-" + std::string(arch);
  return {base + "-" + std::string(kind), base};
}

// A single entry is returned whatever the keys are. Otherwise the order of `keys` decides, not the
// order in the manifest, and no match gives nothing.
std::optional<PlatformEntry> select_entry(const Manifest& manifest, const std::vector<std::string>& keys) {
  if (manifest.single) return manifest.single;
  for (const auto& key : keys)
    for (const auto& [name, entry] : manifest.platforms)
      if (name == key) return entry;
  return std::nullopt;
}

std::string substitute_endpoint(std::string endpoint, std::string_view current_version, std::string_view target,
                                std::string_view arch, std::string_view bundle_type) {
  const std::pair<const char*, std::string_view> names[] = {
      {"current_version", current_version}, {"target", target}, {"arch", arch}, {"bundle_type", bundle_type}};
  for (const auto& [name, value] : names) {
    // The braces may already be percent-encoded in the address, so both spellings are replaced;
    // the encoded one matches in upper case only.
    for (const std::string& placeholder :
         {"{{" + std::string(name) + "}}", "%7B%7B" + std::string(name) + "%7D%7D"}) {
      // The search resumes behind the inserted value, so a value containing its own placeholder
      // cannot make the loop run forever.
      for (std::size_t at = endpoint.find(placeholder); at != std::string::npos;
           at = endpoint.find(placeholder, at + value.size()))
        endpoint.replace(at, placeholder.size(), value);
    }
  }
  return endpoint;
}

}  // namespace qv::shell
