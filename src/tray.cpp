#include "tray.hpp"

#include "framework/core/log.hpp"
#include "src/presence.hpp"
#include "src/setup.hpp"

namespace qv::shell {

namespace {

struct PresenceItem {
  const char* id;
  const char* presence;
};
constexpr PresenceItem kPresenceItems[] = {
    {"presence_online", "online"},
    {"presence_idle", "idle"},
    {"presence_dnd", "dnd"},
    {"presence_offline", "offline"},
};

void emit_tray_action(fw::App& app, TrayActionPayload payload) {
  (void)app.events().emit(kTrayActionEvent, to_json(payload));
}

}  // namespace

fw::Status setup_tray(fw::App& app) {
  auto& menus = app.menus();
  auto show = menus.item("show", "Quorvel'i Göster", true);
  if (!show) return show.error();
  auto online = menus.check_item("presence_online", "Çevrim içi", true, true);
  if (!online) return online.error();
  auto idle = menus.check_item("presence_idle", "Dışarıda", true, false);
  if (!idle) return idle.error();
  auto dnd = menus.check_item("presence_dnd", "Meşgul", true, false);
  if (!dnd) return dnd.error();
  auto offline = menus.check_item("presence_offline", "Çevrim dışı", true, false);
  if (!offline) return offline.error();

  auto submenu = menus.submenu("Durum değiştir", false);
  if (!submenu) return submenu.error();
  for (const auto& item : {online.value(), idle.value(), dnd.value(), offline.value()})
    if (auto status = submenu.value()->append(item); !status) return status;

  auto separator = menus.separator();
  if (!separator) return separator.error();
  auto logout = menus.item("logout", "Çıkış yap", false);
  if (!logout) return logout.error();
  auto quit = menus.item("quit", "Uygulamayı kapat", true);
  if (!quit) return quit.error();

  auto menu = menus.menu({show.value(), submenu.value(), separator.value(), logout.value(), quit.value()});
  if (!menu) return menu.error();

  auto state = std::make_shared<TrayMenuState>(TrayMenuState{
      submenu.value(), logout.value(), online.value(), idle.value(), dnd.value(), offline.value()});

  const fw::RgbaImage* icon = app.default_window_icon();
  if (!icon) return fw::make_error("the application context has no default window icon");
  fw::TrayIconSpec spec;
  spec.id = "main";
  spec.icon = *icon;
  spec.tooltip = "Quorvel";
  spec.menu = menu.value();
  spec.menu_on_left_click = false;
  spec.on_icon_event = handle_tray_icon_event;
  spec.on_menu_event = handle_tray_menu_event;
  if (auto status = app.tray().build(std::move(spec)); !status) return status;
  // Managed state cannot be taken back, so it is stored once the icon exists: a
  // failed build leaves nothing behind. No tray event can arrive in between,
  // since both run on the loop thread.
  app.state().manage(std::move(state));
  return {};
}

void handle_tray_icon_event(fw::App& app, const fw::TrayIconEvent& event) {
  using E = fw::TrayIconEvent;
  if (event.kind != E::Kind::Click || event.button != E::Button::Left || event.state != E::ButtonState::Released)
    return;
  auto window = app.window(kMainWindow);
  if (!window) return;
  auto visible = window->is_visible();
  if (visible.ok() && visible.value()) {
    (void)window->hide();
  } else {
    show_main_window(app);
  }
}

void show_main_window(fw::App& app) {
  auto window = app.window(kMainWindow);
  if (!window) return;
  (void)window->unminimize();
  (void)window->show();
  (void)window->set_focus();
}

void handle_tray_menu_event(fw::App& app, const fw::MenuEvent& event) {
  if (event.id == "show") {
    show_main_window(app);
  } else if (event.id == "quit") {
    app.exit(0);
  } else if (event.id == "logout") {
    emit_tray_action(app, {"logout", std::nullopt});
  } else {
    for (const auto& item : kPresenceItems) {
      if (event.id != item.id) continue;
      if (auto state = app.state().try_get<TrayMenuState>()) (void)apply_presence_to_tray(*state, item.presence);
      emit_tray_action(app, {"setPresence", std::string(item.presence)});
      return;
    }
  }
}

fw::Status apply_presence_to_tray(const TrayMenuState& state, std::string_view presence) {
  auto value = parse_presence(presence);
  if (!value) {
    fw::log::warn("app_lib", "unknown presence preference received: " + std::string(presence));
    value = "online";
  }
  const std::pair<fw::CheckMenuItem*, std::string_view> marks[] = {
      {state.online.get(), "online"}, {state.idle.get(), "idle"}, {state.dnd.get(), "dnd"},
      {state.offline.get(), "offline"}};
  for (const auto& [item, name] : marks)
    if (auto status = item->set_checked(*value == name); !status) return status;
  return {};
}

}  // namespace qv::shell
