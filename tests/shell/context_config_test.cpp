// The application context's configuration: product, window `main`, package
// information, icon list and the default window icon.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <set>
#include <stdexcept>

#include "context/build_context.hpp"
#include "context/config.hpp"
#include "context/default_icon.hpp"

namespace qv::ctx {
namespace {

using ::testing::ElementsAre;
using ::testing::Optional;

// Builds the context with an empty argument and pins the resulting values field by field, so a
// deliberate configuration change has to be made here as well. Each test builds its own context
// and shares nothing with the others. The icon test goes further and walks the pixels, then checks
// where they are stored. The last test leaves the context aside and feeds strings straight to the
// version parser.
TEST(ContextConfig, ProductVersionIdentifierAndBuildValues) {
  const fw::Context c = build_context({});
  EXPECT_EQ(c.product_name, "Quorvel");
  EXPECT_EQ(c.version, "0.1.5");
  EXPECT_EQ(c.identifier, "com.vomo.quorvel.beta");
  EXPECT_EQ(c.identifier.size(), 21u);
  EXPECT_EQ(c.development_url, "https://localhost:5173/");
  EXPECT_EQ(c.distribution_directory, "../dist");
  EXPECT_THAT(c.bundle_icons, ElementsAre("icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                          "icons/icon.icns", "icons/icon.ico"));
  ASSERT_EQ(c.windows.size(), 1u);
  EXPECT_EQ(c.windows[0].label, "main");
  EXPECT_TRUE(c.access_check);
}

TEST(ContextConfig, MainWindowSettings) {
  // Copies the window out, because the context is a temporary that is gone after this statement; a
  // reference to its element would dangle.
  const fw::WindowConfig w = build_context({}).windows.at(0);
  EXPECT_EQ(w.label, "main");
  EXPECT_TRUE(w.create);
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Quorvel");
  EXPECT_EQ(w.width, 1280);
  EXPECT_EQ(w.height, 800);
  // Optional() needs a value to be present as well as equal, so an unset minimum fails too.
  EXPECT_THAT(w.min_width, Optional(900.0));
  EXPECT_THAT(w.min_height, Optional(600.0));
  EXPECT_FALSE(w.max_width || w.max_height) << "no upper size bound";
  EXPECT_FALSE(w.x || w.y) << "the system places the window";
  EXPECT_FALSE(w.center);
  // Flags are grouped by expected state: an && group passes only if all are on, an || group under
  // EXPECT_FALSE only if all are off. A new flag belongs in the group that matches its value.
  EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable);
  EXPECT_FALSE(w.fullscreen || w.maximized);
  EXPECT_TRUE(w.focus && w.focusable);
  EXPECT_TRUE(w.visible);
  EXPECT_FALSE(w.decorations);
  EXPECT_TRUE(w.shadow);
  EXPECT_FALSE(w.transparent);
  EXPECT_TRUE(w.drag_drop_enabled);
  EXPECT_FALSE(w.use_https_scheme);
  EXPECT_FALSE(w.zoom_hotkeys_enabled);
  EXPECT_FALSE(w.incognito);
  EXPECT_FALSE(w.javascript_disabled);
  EXPECT_FALSE(w.browser_extensions_enabled);
  EXPECT_TRUE(w.allow_link_preview);
  EXPECT_FALSE(w.always_on_top || w.always_on_bottom || w.skip_taskbar || w.content_protected ||
               w.visible_on_all_workspaces);
  EXPECT_FALSE(w.hidden_title || w.accept_first_mouse || w.disable_input_accessory_view);
  EXPECT_EQ(w.title_bar_style, "visible");
  EXPECT_EQ(w.scroll_bar_style, "default");
  EXPECT_FALSE(w.theme || w.background_color || w.background_throttling || w.devtools);
  EXPECT_FALSE(w.user_agent || w.additional_browser_args || w.proxy_url || w.data_directory ||
               w.data_store_identifier);
  EXPECT_FALSE(w.window_classname || w.parent || w.tabbing_identifier);
  EXPECT_FALSE(w.prevent_overflow || w.window_effects || w.traffic_light_position);
}

// The version is held here in parts, while the first test reads it as text: "0.1.5" is 0, 1 and 5
// with empty pre-release and build. A version change touches both tests.
TEST(ContextConfig, PackageInformation) {
  const fw::PackageInfo p = build_context({}).package;
  EXPECT_EQ(p.name, "Quorvel");
  EXPECT_EQ(p.version.major, 0u);
  EXPECT_EQ(p.version.minor, 1u);
  EXPECT_EQ(p.version.patch, 5u);
  EXPECT_EQ(p.version.pre_release, "");
  EXPECT_EQ(p.version.build, "");
  EXPECT_EQ(p.authors, "you");
  EXPECT_EQ(p.description, "Quorvel");
  EXPECT_EQ(p.crate_name, "app");
}

TEST(ContextConfig, FacilitySettingsCarryTheDeepLinkScheme) {
  const fw::Json plugins = build_context({}).plugins;
  // Compares the whole list, so an additional scheme would fail as well as a missing one.
  EXPECT_EQ(plugins["deep-link"]["desktop"]["schemes"], fw::Json::array({"quorvel"}));
  EXPECT_EQ(plugins["updater"]["windows"]["installMode"], "passive");
}

TEST(ContextConfig, DefaultIconIsAnOpaqueNonUniform32x32Image) {
  const fw::Context c = build_context({});
  ASSERT_TRUE(c.default_window_icon.has_value());
  const fw::RgbaImage& icon = *c.default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // 32 x 32 pixels of 4 bytes make 4096. This must stop the test on failure, since the loop reads
  // up to i + 3.
  ASSERT_EQ(icon.rgba.size(), 4096u);
  std::set<std::uint32_t> colours;
  // Steps one pixel at a time, with alpha in the fourth byte; i = 132 is pixel 33.
  for (std::size_t i = 0; i < icon.rgba.size(); i += 4) {
    ASSERT_EQ(icon.rgba[i + 3], 255) << "pixel " << i / 4 << " is not opaque";
    // Packs three channels into one number so the set can count distinct colours: 255, 128, 0
    // becomes 0xFF8000. Alpha is left out, as it was just found to be 255.
    colours.insert(icon.rgba[i] << 16 | icon.rgba[i + 1] << 8 | icon.rgba[i + 2]);
  }
  EXPECT_GT(colours.size(), 1u) << "the logo is not a flat square";
  // The pixels stay in the program's constant data.
  EXPECT_EQ(icon.rgba.data(), default_window_icon().rgba.data());
}

TEST(SemanticVersion, ParsesTheFormsItMeetsAndRefusesTheRest) {
  // The hyphen opens the pre-release and the plus sign the build part; both may contain dots, and
  // neither marker is kept in the result.
  auto v = parse_semantic_version("1.20.3-beta.1+build.7");
  EXPECT_EQ(v.major, 1u);
  EXPECT_EQ(v.minor, 20u);
  EXPECT_EQ(v.patch, 3u);
  EXPECT_EQ(v.pre_release, "beta.1");
  EXPECT_EQ(v.build, "build.7");
  // Covers missing, extra and empty parts, leading zeros, letters, a sign, a trailing space, and a
  // hyphen or plus sign with nothing after it. In "1.2.3-+b" the pre-release is empty although a
  // build follows.
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03", "a.b.c", "1..3", "1.2.3 ", "-1.2.3", "1.2.3-",
                          "1.2.3+", "1.2.3-+b"})
    EXPECT_THROW(parse_semantic_version(bad), std::invalid_argument) << '"' << bad << '"';
}

}  // namespace
}  // namespace qv::ctx
