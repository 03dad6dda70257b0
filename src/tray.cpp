/*
 * Builds the tray icon with its menu and carries out what is clicked there. setup_tray creates the
 * items in Turkish, hands the two event handlers to the icon and stores the item handles as
 * TrayMenuState, through which marks and labels are changed later. Showing the window and quitting
 * are done right here; log-out and a presence choice go to the page as an event, the presence
 * after it has been marked in the menu.
 */
#include "tray.hpp"

#include "framework/core/log.hpp"
#include "src/presence.hpp"
#include "src/setup.hpp"

namespace qv::shell {

namespace {

// Ties a menu item's id to the presence sent to the page. The ids must equal those given in
// setup_tray and the names those compared in apply_presence_to_tray, or a click does nothing or
// marks the wrong item.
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

// Turkish until the page names its language, as the menu always was.
constexpr TrayTexts kTurkish{"Quorvel'i Göster", "Durum değiştir", "Çevrim içi", "Dışarıda",
                             "Meşgul",           "Çevrim dışı",    "Çıkış yap",  "Uygulamayı kapat"};
// The page's own English words for the presences and for signing out.
constexpr TrayTexts kEnglish{"Show Quorvel",   "Change status", "Online",   "Away",
                             "Do not disturb", "Offline",       "Sign out", "Quit Quorvel"};

void emit_tray_action(fw::App& app, TrayActionPayload payload) {
  (void)app.events().emit(kTrayActionEvent, to_json(payload));
}

}  // namespace

fw::Status setup_tray(fw::App& app) {
  auto& menus = app.menus();
  const TrayTexts& texts = kTurkish;
  auto show = menus.item("show", texts.show, true);
  if (!show) return show.error();
  // Online starts checked, which is also what apply_presence_to_tray falls back to.
  auto online = menus.check_item("presence_online", texts.online, true, true);
  if (!online) return online.error();
  auto idle = menus.check_item("presence_idle", texts.idle, true, false);
  if (!idle) return idle.error();
  auto dnd = menus.check_item("presence_dnd", texts.dnd, true, false);
  if (!dnd) return dnd.error();
  auto offline = menus.check_item("presence_offline", texts.offline, true, false);
  if (!offline) return offline.error();

  auto submenu = menus.submenu(texts.presence, false);
  if (!submenu) return submenu.error();
  for (const auto& item : {online.value(), idle.value(), dnd.value(), offline.value()})
    if (auto status = submenu.value()->append(item); !status) return status;

  auto separator = menus.separator();
  if (!separator) return separator.error();
  auto logout = menus.item("logout", texts.logout, false);
  if (!logout) return logout.error();
  auto quit = menus.item("quit", texts.quit, true);
  if (!quit) return quit.error();

  auto menu = menus.menu({show.value(), submenu.value(), separator.value(), logout.value(), quit.value()});
  if (!menu) return menu.error();

  // Filled by position in the field order of TrayMenuState, which is not the menu's order. show,
  // logout and quit share one type, so a swap would compile and later relabel the wrong item.
  auto state = std::make_shared<TrayMenuState>(TrayMenuState{
      submenu.value(), logout.value(), online.value(), idle.value(), dnd.value(), offline.value(), show.value(),
      quit.value()});

  const fw::RgbaImage* icon = app.default_window_icon();
  if (!icon) return fw::make_error("the application context has no default window icon");
  fw::TrayIconSpec spec;
  spec.id = "main";
  spec.icon = *icon;
  spec.tooltip = "Quorvel";
  spec.menu = menu.value();
  // Leaves the left click to handle_tray_icon_event, which shows or hides the window with it.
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
  // Press and release are separate states of a click; acting on the release alone toggles the
  // window once instead of showing and hiding it.
  if (event.kind != E::Kind::Click || event.button != E::Button::Left || event.state != E::ButtonState::Released)
    return;
  auto window = app.window(kMainWindow);
  if (!window) return;
  // A failed query counts as hidden, so the window is shown.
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
      // All four marks are set anew, so picking the presence already in force leaves it checked.
      // The page is told even when the marking fails.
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
  // For idle the calls are online false, idle true, dnd false, offline false. A failure ends the
  // loop with the earlier marks already changed.
  for (const auto& [item, name] : marks)
    if (auto status = item->set_checked(*value == name); !status) return status;
  return {};
}

// The match is exact, so en-US gives null. The result points to a constant that lives as long as
// the program; the caller must not free it.
const TrayTexts* tray_texts(std::string_view language) {
  if (language == "tr") return &kTurkish;
  if (language == "en") return &kEnglish;
  return nullptr;
}

// After a failure the items before it carry the new language and the rest the old one; a repeated
// call starts over and sets every text again.
fw::Status apply_texts_to_tray(const TrayMenuState& state, const TrayTexts& texts) {
  const std::pair<fw::MenuItem*, const char*> items[] = {
      {state.show.get(), texts.show}, {state.logout.get(), texts.logout}, {state.quit.get(), texts.quit}};
  for (const auto& [item, text] : items)
    if (auto status = item->set_text(text); !status) return status;
  const std::pair<fw::CheckMenuItem*, const char*> checks[] = {{state.online.get(), texts.online},
                                                               {state.idle.get(), texts.idle},
                                                               {state.dnd.get(), texts.dnd},
                                                               {state.offline.get(), texts.offline}};
  for (const auto& [item, text] : checks)
    if (auto status = item->set_text(text); !status) return status;
  return state.presence_submenu->set_text(texts.presence);
}

}  // namespace qv::shell
