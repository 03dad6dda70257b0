// The manifest, the version order and the publication timestamp.
#include <gtest/gtest.h>

#include "src/updater_manifest.hpp"

namespace qv::shell {
namespace {

// Checks version parsing and ordering, publication timestamps, and the path from a manifest body
// to the entry chosen for a platform. Version text goes through v, which fails the test on a bad
// parse but still returns a default Version, so the remaining rows of a table are checked too. The
// manifest tests parse a body, then pass the result and an ordered key list to select_entry, which
// yields an entry or nothing. No test changes shared state, so they can run in any order.
Version v(const char* text) {
  auto parsed = parse_version(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(Version{});
}

TEST(VersionTest, ParsesOnlyStrictSemanticVersions) {
  // Formatting has to give back the exact text, so losing the prerelease, the build metadata or
  // the zeros of 007 fails here. Leading zeros are fine in build metadata but refused in 01.0.0
  // and in the numeric prerelease part 01.
  for (const char* good : {"0.1.5", "1.0.0-beta.1", "1.0.0+2", "1.0.0-rc.1+build.007", "10.20.30"})
    EXPECT_EQ(format_version(v(good)), good);
  for (const char* bad : {"1.2", "01.0.0", "1.0.0-", "1.0.0+", "1.0.0-01", "1.0.0-a..b", "a.b.c", "1.0.0 ", ""})
    EXPECT_FALSE(parse_version(bad)) << bad;
}

TEST(VersionTest, NewerOnlyWhenStrictlyGreater) {
  struct Case {
    const char* candidate;
    const char* running;
    bool newer;
  };
  // Numeric parts compare as numbers: 0.1.10 beats 0.1.9 because 10 > 9, while a text comparison
  // would rank it lower and miss the update.
  const Case cases[] = {
      {"0.2.0", "0.1.5", true},          {"0.1.5", "0.1.5", false},
      {"0.1.4", "0.1.5", false},         {"0.1.10", "0.1.9", true},
      {"1.0.0-beta.2", "1.0.0-beta.1", true}, {"1.0.0", "1.0.0-beta.2", true},
      {"1.0.0-beta.2", "1.0.0", false},  {"1.0.0-alpha", "1.0.0-1", true},  // alphanumeric above numeric
      {"1.0.0-alpha.1", "1.0.0-alpha", true},  // the longer list ranks higher
      {"1.0.0-beta.11", "1.0.0-beta.2", true},  // numerically
      // Build metadata takes no part, or a release that differs only there
      // would install itself on every start.
      {"1.0.0+2", "1.0.0+1", false},     {"1.0.0+1", "1.0.0", false},
      {"1.0.0", "1.0.0+1", false},       {"1.0.0+1", "1.0.0+1", false},
      {"0.1.5+zz", "0.1.5", false},      {"0.1.6+1", "0.1.5+zz", true},
      {"1.0.0-rc.1+b", "1.0.0-rc.1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_newer(v(c.candidate), v(c.running)), c.newer) << c.candidate << " vs " << c.running;
}

TEST(PubDateTest, KeepsTheManifestsOffsetAndTheFewestFractionDigits) {
  // The time is not converted to UTC: 18:30 at +03:00 stays 18:30. The hour loses its padding,
  // .250 shrinks to .25, and an absent fraction still prints as .0. The last row takes a lowercase
  // t, a leap day, and -00:00, which prints with a plus sign.
  const std::pair<const char*, const char*> cases[] = {
      {"2025-03-01T09:05:00Z", "2025-03-01 9:05:00.0 +00:00:00"},
      {"2025-03-01T18:30:15.250+03:00", "2025-03-01 18:30:15.25 +03:00:00"},
      {"2025-12-31T23:59:59.123456789-05:30", "2025-12-31 23:59:59.123456789 -05:30:00"},
      {"2025-03-01T09:05:00.100Z", "2025-03-01 9:05:00.1 +00:00:00"},
      {"2024-02-29t00:00:00-00:00", "2024-02-29 0:00:00.0 +00:00:00"},
  };
  for (const auto& [in, out] : cases) {
    auto t = parse_rfc3339(in);
    ASSERT_TRUE(t) << in;
    EXPECT_EQ(format_pub_date(*t), out);
  }
  // In order: a day February lacks, no offset, no time, hour 24, a point without digits, and an
  // offset hour of one digit.
  for (const char* bad : {"2025-02-30T00:00:00Z", "2025-03-01T09:05:00", "2025-03-01", "2025-03-01T24:00:00Z",
                          "2025-03-01T09:05:00.Z", "2025-03-01T09:05:00+3:00"})
    EXPECT_FALSE(parse_rfc3339(bad)) << bad;
}

const std::vector<std::string> kLinuxKeys = platform_keys("linux", "x86_64", "bin");

TEST(ManifestTest, AcceptsAndRejectsAsTheEndpointContractSays) {
  struct Case {
    const char* body;
    bool valid;
  };
  // The version may stand under "version" or "name", but not both. Unknown fields are ignored,
  // field names are case-sensitive, and a platform entry without a signature invalidates the whole
  // manifest.
  const Case cases[] = {
      {R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"u","signature":"s"}}})", true},
      {R"({"name":"0.2.0","url":"u","signature":"s"})", true},
      {R"({"version":"vv1.2.3","url":"u","signature":"s","extra":1})", true},
      {R"({"version":"0.2.0","name":"0.2.0","url":"u","signature":"s"})", false},
      {R"({"version":"1.2","url":"u","signature":"s"})", false},
      {R"({"version":"0.2.0","pub_date":"yesterday","url":"u","signature":"s"})", false},
      {R"({"version":"0.2.0","url":"u"})", false},
      {R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"u"}}})", false},
      {R"({"Version":"0.2.0","url":"u","signature":"s"})", false},
      {R"(not json)", false},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_manifest(c.body).ok(), c.valid) << c.body;
  auto m = parse_manifest(R"({"version":"vv1.2.3","notes":" keep \n","url":"u","signature":"s"})");
  ASSERT_TRUE(m);
  EXPECT_EQ(format_version(m->version), "1.2.3");
  // The raw literal holds a JSON escape, which parsing turns into a real newline; the surrounding
  // spaces must survive too.
  EXPECT_EQ(m->notes, " keep \n");
}

TEST(ManifestTest, PlatformKeysInOrderAndTheFirstPresentWins) {
  EXPECT_EQ(kLinuxKeys, (std::vector<std::string>{"linux-x86_64-bin", "linux-x86_64"}));
  EXPECT_EQ(platform_keys("windows", "x86_64", "nsis"),
            (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
  EXPECT_EQ(platform_keys("windows", "x86_64", "msi")[0], "windows-x86_64-msi");

  // The plain key is written first in the body, so getting "bin" shows that the order of the key
  // list decides, not the order in the JSON.
  auto both = parse_manifest(
      R"({"version":"1.0.0","url":"top","signature":"s","platforms":{"linux-x86_64":{"url":"plain","signature":"s"},
          "linux-x86_64-bin":{"url":"bin","signature":"s"}}})");
  ASSERT_TRUE(both);
  EXPECT_EQ(select_entry(*both, kLinuxKeys)->url, "bin");  // the top-level url is ignored
  auto plain = parse_manifest(R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"plain","signature":"s"}}})");
  EXPECT_EQ(select_entry(*plain, kLinuxKeys)->url, "plain");
  auto windows = parse_manifest(R"({"version":"1.0.0","platforms":{"windows-x86_64":{"url":"w","signature":"s"}}})");
  // A manifest without a matching platform is still valid; the lookup just comes back empty.
  EXPECT_FALSE(select_entry(*windows, kLinuxKeys));
  auto single = parse_manifest(R"({"version":"1.0.0","url":"one","signature":"s"})");
  EXPECT_EQ(select_entry(*single, kLinuxKeys)->url, "one");
}

TEST(ManifestTest, EndpointPlaceholdersInBothSpellings) {
  // %7B%7Barch%7D%7D is {{arch}} with its braces percent-encoded, and it must be filled in like
  // the plain form.
  EXPECT_EQ(substitute_endpoint("https://h/{{target}}/%7B%7Barch%7D%7D/{{current_version}}?k={{bundle_type}}", "0.1.5",
                                "linux", "x86_64", "bin"),
            "https://h/linux/x86_64/0.1.5?k=bin");
}

}  // namespace
}  // namespace qv::shell
