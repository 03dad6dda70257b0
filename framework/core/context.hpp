// What the framework reads from the application context: windows, icon, package
// information, security policy, facility settings and the asset protocol.
// The context is built once before the event loop starts and never changes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json.hpp"

namespace qv::fw {

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> rgba;  // rows top to bottom, 8 bits per channel
};

// A window definition. Every setting a definition can carry is here; an empty
// optional means "not set", so the platform's default applies.
struct WindowConfig {
  std::string label;
  bool create = true;
  std::string url;
  std::string title;
  double width = 800, height = 600;
  std::optional<double> min_width, min_height, max_width, max_height;
  std::optional<double> x, y;
  bool center = false;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool fullscreen = false, maximized = false;
  bool focus = true, focusable = true;
  bool visible = true;
  bool decorations = true;
  bool shadow = true;
  bool transparent = false;
  bool drag_drop_enabled = true;
  bool use_https_scheme = false;
  bool zoom_hotkeys_enabled = false;
  bool incognito = false;
  bool javascript_disabled = false;
  bool browser_extensions_enabled = false;
  bool allow_link_preview = true;
  bool always_on_top = false, always_on_bottom = false, skip_taskbar = false;
  bool content_protected = false, visible_on_all_workspaces = false;
  bool hidden_title = false, accept_first_mouse = false, disable_input_accessory_view = false;
  std::string title_bar_style = "visible";
  std::string scroll_bar_style = "default";
  std::optional<std::string> theme, background_color, background_throttling;
  std::optional<bool> devtools;
  std::optional<std::string> user_agent, additional_browser_args, proxy_url, data_directory,
      data_store_identifier;
  std::optional<std::string> window_classname, parent, tabbing_identifier;
  std::optional<bool> prevent_overflow;
  std::optional<std::string> window_effects, traffic_light_position;
};

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre_release, build;
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string crate_name;  // the package name of the build
};

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  const std::string* header(std::string_view name) const {
    for (const auto& [key, value] : headers)
      if (key == name) return &value;
    return nullptr;
  }
};

// Answers one request of the view to the application origin. `origin` is the
// backend's application origin, echoed in the CORS header.
using AssetProtocol = std::function<AssetResponse(std::string_view origin, std::string_view request_uri)>;

// Decides whether a facility command may run for a page in a window; `local`
// says whether the page is on the application's own origin.
using AccessCheck = std::function<bool(std::string_view command, std::string_view window_label, bool local)>;

struct Context {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  std::string csp;
  std::string development_csp;
  std::string development_url;
  std::string distribution_directory;
  std::vector<std::string> bundle_icons;
  Json plugins = Json::object();  // facility settings, one value per facility name
  PackageInfo package;
  std::optional<RgbaImage> default_window_icon;
  AssetProtocol assets;
  AccessCheck access_check;  // absent: every facility command is refused
};

}  // namespace qv::fw
