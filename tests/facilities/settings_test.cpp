// The facility settings the context gives the deep-link and update facilities.
#include <gtest/gtest.h>

#include "context/build_context.hpp"
#include "context/build_settings.hpp"
#include "context/config.hpp"

namespace qv::ctx {
namespace {

TEST(FacilitySettingsTest, ExactlyTheDeepLinkAndUpdaterEntries) {
  const fw::Json plugins = facility_settings();
  ASSERT_TRUE(plugins.is_object());
  ASSERT_EQ(plugins.size(), 2u);
  EXPECT_EQ(plugins.at("deep-link"), fw::Json::parse(R"({"desktop":{"schemes":["quorvel"]}})"));

  const fw::Json& updater = plugins.at("updater");
  ASSERT_TRUE(updater.is_object());
  EXPECT_EQ(updater.size(), 3u);
  ASSERT_TRUE(updater.at("endpoints").is_array());
  ASSERT_EQ(updater.at("endpoints").size(), 1u);
  // On the web origin: the local service's in a local build, https://<domain> by default in a release.
  EXPECT_EQ(updater.at("endpoints")[0], std::string(kWebOrigin) + "/downloads/desktop/latest.json");
  if (std::string_view(kServiceTarget) == "production") EXPECT_TRUE(std::string_view(kWebOrigin).starts_with("https://"));
  // The release key is a build setting: the local service's test key by default in a local build.
  EXPECT_EQ(updater.at("pubkey"), kUpdaterPublicKey);
  EXPECT_EQ(updater.at("windows"), fw::Json::parse(R"({"installMode":"passive"})"));
}

TEST(FacilitySettingsTest, TheContextCarriesThemAsItsPlugins) {
  const fw::Context context = build_context({});
  EXPECT_EQ(context.plugins, facility_settings());
  EXPECT_TRUE(context.access_check);
}

}  // namespace
}  // namespace qv::ctx
