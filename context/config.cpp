/*
 * Supplies the fixed settings the program starts with, as freshly built values: the window
 * description, icon paths, package data and the JSON settings by facility name. Nothing here keeps
 * state, so the functions need no particular order of calls. The one piece with real logic is the
 * version parser, which package_info runs on the build's version text, so a malformed version
 * surfaces there as an exception.
 */
#include "config.hpp"

#include <charconv>
#include <stdexcept>

#include "context/build_settings.hpp"

namespace qv::ctx {

fw::WindowConfig main_window_config() {
  fw::WindowConfig w;
  w.label = kMainWindowLabel;
  // App::create_windows skips a configuration whose create is false, so this line gets the window
  // made during Builder::build.
  w.create = true;
  w.url = "index.html";
  w.title = "Quorvel";
  w.width = 1280;
  w.height = 800;
  w.min_width = 900;
  w.min_height = 600;
  w.center = false;
  w.resizable = w.maximizable = w.minimizable = w.closable = true;
  w.fullscreen = w.maximized = false;
  w.focus = w.focusable = true;
  w.visible = true;
  // The page draws its own title bar with drag area and window buttons.
  w.decorations = false;
  w.shadow = true;
  w.transparent = false;
  w.drag_drop_enabled = true;
  w.use_https_scheme = false;
  w.zoom_hotkeys_enabled = false;
  // The page keeps its sign-in and settings in web storage across runs.
  w.incognito = false;
  w.javascript_disabled = false;
  w.browser_extensions_enabled = false;
  w.allow_link_preview = true;
  return w;
}

std::vector<std::string> bundle_icons() {
  return {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"};
}

// The build part is cut off first because it may itself hold a "-": "1.2.3-rc.1+a-b" gives build
// "a-b", pre-release "rc.1" and core "1.2.3".
fw::SemanticVersion parse_semantic_version(const std::string& text) {
  fw::SemanticVersion v;
  std::string core = text;
  // A separator with nothing after it is no version either.
  if (auto plus = core.find('+'); plus != std::string::npos) {
    v.build = core.substr(plus + 1);
    if (v.build.empty()) throw std::invalid_argument("invalid semantic version: " + text);
    core.resize(plus);
  }
  if (auto dash = core.find('-'); dash != std::string::npos) {
    v.pre_release = core.substr(dash + 1);
    if (v.pre_release.empty()) throw std::invalid_argument("invalid semantic version: " + text);
    core.resize(dash);
  }
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  const char* p = core.data();
  const char* end = core.data() + core.size();
  for (int i = 0; i < 3; ++i) {
    // A leading zero is refused unless the number is just 0, so "0.2.3" passes and "01.2.3" does
    // not. A number too large for 64 bits fails in from_chars below.
    if (p == end || (*p == '0' && p + 1 != end && p[1] != '.'))
      throw std::invalid_argument("invalid semantic version: " + text);
    auto [next, ec] = std::from_chars(p, end, *parts[i]);
    if (ec != std::errc() || next == p) throw std::invalid_argument("invalid semantic version: " + text);
    p = next;
    if (i < 2) {
      if (p == end || *p != '.') throw std::invalid_argument("invalid semantic version: " + text);
      ++p;
    }
  }
  if (p != end) throw std::invalid_argument("invalid semantic version: " + text);
  return v;
}

fw::PackageInfo package_info() {
  return {kProductName, parse_semantic_version(kVersion), "you", "Quorvel", "app"};
}

fw::Json facility_settings() {
  fw::Json plugins = fw::Json::object();
  plugins["deep-link"] = {{"desktop", {{"schemes", {"quorvel"}}}}};
  plugins["updater"] = {
      {"endpoints", {std::string(kUpdaterEndpoint)}},
      {"pubkey", kUpdaterPublicKey},
      {"windows", {{"installMode", "passive"}}},
  };
  return plugins;
}

}  // namespace qv::ctx
