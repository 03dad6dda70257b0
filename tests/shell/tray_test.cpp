// The tray: the menu as built, the icon's left click, the menu's entries and
// the presence marks.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "shell_harness.hpp"
#include "src/presence.hpp"

namespace qv::shell {
namespace {

using fw::TrayIconEvent;
using fw::headless::MenuSnapshotEntry;
using testing::Shell;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test gets a Shell of its own that has already been through set-up. Since setup() notes how
// many window operations exist by then, operations_after_setup() shows just what the test itself
// caused.
class Tray : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so the tests can use the tray and its
  // state without checking set-up again.
  void SetUp() override { ASSERT_TRUE(shell.setup().ok()); }
  // Gives null while no menu state is managed. Tests that dereference the result directly rely on
  // SetUp having succeeded.
  std::shared_ptr<TrayMenuState> state() { return shell.app().state().try_get<TrayMenuState>(); }
  Shell shell;
};

TEST_F(Tray, FreshMenuOffersOnlyShowAndQuitWithOnlineChecked) {
  // The whole menu is compared, order included. The submenu starts disabled although its four
  // check items are enabled themselves, so it is the parent that withholds them. Adding, moving or
  // renaming an entry means changing this table.
  const std::vector<MenuSnapshotEntry> expected = {
      {"item", "show", "Quorvel'i Göster", true, false, {}},
      {"submenu",
       "",
       "Durum değiştir",
       false,
       false,
       {
           {"check", "presence_online", "Çevrim içi", true, true, {}},
           {"check", "presence_idle", "Dışarıda", true, false, {}},
           {"check", "presence_dnd", "Meşgul", true, false, {}},
           {"check", "presence_offline", "Çevrim dışı", true, false, {}},
       }},
      {"separator", "", "", false, false, {}},
      {"item", "logout", "Çıkış yap", false, false, {}},
      {"item", "quit", "Uygulamayı kapat", true, false, {}},
  };
  EXPECT_EQ(shell.menu(), expected);
}

TEST_F(Tray, IconShowsTheDefaultIconAndNeverOpensTheMenuOnALeftClick) {
  const auto& icon = shell.backend().headless_tray().icon();
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->id, "main");
  EXPECT_EQ(icon->tooltip, "Quorvel");
  EXPECT_FALSE(icon->menu_on_left_click);
  const fw::RgbaImage* default_icon = shell.app().default_window_icon();
  ASSERT_NE(default_icon, nullptr);
  EXPECT_EQ(icon->icon.width, 32u);
  EXPECT_EQ(icon->icon.height, 32u);
  // Compares addresses, not pixels: the tray must use the very buffer of the application's default
  // icon, and a copy with equal contents would fail.
  EXPECT_EQ(icon->icon.rgba.data(), default_icon->rgba.data());
  // 32 x 32 pixels at 4 bytes each make 4096.
  EXPECT_EQ(icon->icon.rgba.size(), 4096u);
}

TEST_F(Tray, StateHoldsTheSubmenuLogoutAndTheFourPresenceItems) {
  auto s = state();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->logout->id(), "logout");
  EXPECT_EQ(s->online->id(), "presence_online");
  EXPECT_EQ(s->idle->id(), "presence_idle");
  EXPECT_EQ(s->dnd->id(), "presence_dnd");
  EXPECT_EQ(s->offline->id(), "presence_offline");
  ASSERT_NE(s->presence_submenu, nullptr);
}

// Every step of building the tray can fail; the first failure is returned.
class TrayBuildFailure : public ::testing::TestWithParam<const char*> {};

// Nothing built so far outlives the failure, the menu state included.
TEST_P(TrayBuildFailure, IsReturnedAndLeavesNoIconAndNoState) {
  // The failure is in place before any tray step runs, because building a Shell does not run
  // set-up. For the same reason this suite does not derive from Tray, whose SetUp would already
  // have built the tray.
  Shell shell({.failures = {GetParam()}});
  auto status = setup_tray(shell.app());
  ASSERT_FALSE(status.ok());
  // Shows that the error handed back is the injected one and not some other fault met on the way.
  EXPECT_THAT(status.error().message, ::testing::HasSubstr("injected failure"));
  EXPECT_FALSE(shell.backend().headless_tray().icon().has_value());
  EXPECT_EQ(shell.app().state().try_get<TrayMenuState>(), nullptr);
}

// Each value is the key of one backend operation, some narrowed to a single item after the colon.
// A key that no longer matches a real step cannot pass unnoticed: the build would succeed and the
// ASSERT_FALSE on its status would fail.
INSTANTIATE_TEST_SUITE_P(Steps, TrayBuildFailure,
                         ::testing::Values("item:show", "check_item:presence_online", "check_item:presence_idle",
                                           "check_item:presence_dnd", "check_item:presence_offline", "submenu",
                                           "append:submenu-1", "separator", "item:logout", "item:quit", "menu",
                                           "tray.build"),
                         [](const auto& info) {
                           std::string name = info.param;
                           // gtest refuses test names with punctuation, so "append:submenu-1"
                           // becomes "append_submenu_1". Two keys that differ just in punctuation
                           // would end up with the same name, which gtest refuses as well.
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST(TrayBuild, WithoutADefaultIconFails) {
  // No operation is made to fail here; the missing icon alone has to stop the build, with the same
  // clean-up as for an injected failure.
  Shell shell({.adjust_context = [](fw::Context& c) { c.default_window_icon.reset(); }});
  EXPECT_FALSE(setup_tray(shell.app()).ok());
  EXPECT_FALSE(shell.backend().headless_tray().icon().has_value());
  EXPECT_EQ(shell.app().state().try_get<TrayMenuState>(), nullptr);
}

// ---- icon events ----

struct IconCase {
  const char* name;
  TrayIconEvent event;
};
// Test names carry the case; the default printer would dump its bytes.
void PrintTo(const IconCase& c, std::ostream* os) { *os << c.name; }

// Takes the parameter through WithParamInterface because TestWithParam is itself derived from
// Test, and Tray already brings that base in.
class IgnoredIconEvent : public Tray, public ::testing::WithParamInterface<IconCase> {};

TEST_P(IgnoredIconEvent, TouchesNoWindow) {
  shell.backend().headless_tray().fire_icon_event(shell.app(), GetParam().event);
  // The visibility question is recorded as an operation too, so an empty list also proves that the
  // handler did not even ask about the window.
  EXPECT_THAT(shell.operations_after_setup(), IsEmpty());
}

using K = TrayIconEvent::Kind;
using B = TrayIconEvent::Button;
using S = TrayIconEvent::ButtonState;
// DoubleClick, Enter, Move and Leave carry the same button and state as a real left click and
// differ in kind alone, so a handler that skipped the kind check would fail on them. The click
// cases vary the button or the state instead.
INSTANTIATE_TEST_SUITE_P(
    Events, IgnoredIconEvent,
    ::testing::Values(IconCase{"LeftPress", {K::Click, B::Left, S::Pressed}},
                      IconCase{"RightRelease", {K::Click, B::Right, S::Released}},
                      IconCase{"RightPress", {K::Click, B::Right, S::Pressed}},
                      IconCase{"MiddleRelease", {K::Click, B::Middle, S::Released}},
                      IconCase{"DoubleClick", {K::DoubleClick, B::Left, S::Released}},
                      IconCase{"Enter", {K::Enter, B::Left, S::Released}},
                      IconCase{"Move", {K::Move, B::Left, S::Released}},
                      IconCase{"Leave", {K::Leave, B::Left, S::Released}}),
    [](const auto& info) { return std::string(info.param.name); });

// The release is what acts. With LeftPress ignored above, one press and release toggles the window
// once, not twice.
constexpr TrayIconEvent kLeftClick{K::Click, B::Left, S::Released};

TEST_F(Tray, LeftClickHidesAVisibleWindowAndBringsAHiddenOneBack) {
  auto& tray = shell.backend().headless_tray();
  tray.fire_icon_event(shell.app(), kLeftClick);
  EXPECT_THAT(shell.operations_after_setup(), ElementsAre("is_visible", "hide"));
  EXPECT_FALSE(shell.main()->visible);

  // Set directly on the fake, so it adds nothing to the recorded operations.
  shell.main()->minimized = true;
  tray.fire_icon_event(shell.app(), kLeftClick);
  // The list keeps growing over the test: the first two entries belong to the first click, the
  // other four to the second.
  EXPECT_THAT(shell.operations_after_setup(),
              ElementsAre("is_visible", "hide", "is_visible", "unminimize", "show", "set_focus"));
  EXPECT_TRUE(shell.main()->visible);
  EXPECT_FALSE(shell.main()->minimized);
  EXPECT_TRUE(shell.main()->focused);
}

TEST_F(Tray, ShowingCarriesOnPastEachFailedStep) {
  shell.main()->visible = false;
  // A failed operation is still recorded, which is how the list below can prove that the later
  // steps were tried.
  shell.failures().fail("unminimize");
  shell.failures().fail("show");
  shell.backend().headless_tray().fire_icon_event(shell.app(), kLeftClick);
  EXPECT_THAT(shell.operations_after_setup(), ElementsAre("is_visible", "unminimize", "show", "set_focus"));
}

TEST_F(Tray, AVisibilityQuestionThatFailsShowsTheWindow) {
  // The window is in fact visible here. When the answer is unknown the click takes the showing
  // path, so a failed question cannot end in hiding the window.
  shell.failures().fail("is_visible");
  shell.backend().headless_tray().fire_icon_event(shell.app(), kLeftClick);
  EXPECT_THAT(shell.operations_after_setup(), ElementsAre("is_visible", "unminimize", "show", "set_focus"));
}

TEST_F(Tray, AFailedHideIsIgnored) {
  shell.failures().fail("hide");
  shell.backend().headless_tray().fire_icon_event(shell.app(), kLeftClick);
  // Nothing follows the failed hide: the click neither falls back to minimising nor brings the
  // window up again.
  EXPECT_THAT(shell.operations_after_setup(), ElementsAre("is_visible", "hide"));
}

TEST(TrayWithoutMain, ClickAndShowDoNothing) {
  Shell shell({.adjust_context = [](fw::Context& c) { c.windows.front().label = "other"; }});
  ASSERT_TRUE(shell.setup().ok());
  auto& tray = shell.backend().headless_tray();
  tray.fire_icon_event(shell.app(), kLeftClick);
  tray.fire_menu_event(shell.app(), "show");
  // Reads the full list, set-up included, since operations_after_setup() needs a window labelled
  // main and there is none here.
  EXPECT_THAT(shell.backend().headless_window("other")->operations(), IsEmpty());
}

// ---- menu events ----

TEST_F(Tray, PresenceItemsMoveTheMarkAndTellThePage) {
  auto& actions = shell.record_tray_actions();
  struct Case {
    const char* id;
    const char* payload;
  };
  // Online comes last because it is the mark a new menu starts with; by then the mark is on
  // offline and really has to move back.
  for (const auto& c : {Case{"presence_dnd", R"({"kind":"setPresence","presence":"dnd"})"},
                        Case{"presence_idle", R"({"kind":"setPresence","presence":"idle"})"},
                        Case{"presence_offline", R"({"kind":"setPresence","presence":"offline"})"},
                        Case{"presence_online", R"({"kind":"setPresence","presence":"online"})"}}) {
    // The reference is to the harness's own list, so clearing it leaves the one payload of this
    // round to compare.
    actions.clear();
    shell.backend().headless_tray().fire_menu_event(shell.app(), c.id);
    EXPECT_THAT(actions, ElementsAre(c.payload)) << c.id;
    for (const auto& [id, checked] : shell.presence_marks()) EXPECT_EQ(checked, id == c.id) << c.id << " / " << id;
  }
  EXPECT_THAT(shell.operations_after_setup(), IsEmpty());
}

TEST_F(Tray, ChoosingTheCheckedPresenceKeepsItAndStillTellsThePage) {
  auto& actions = shell.record_tray_actions();
  // Online is already checked at the start, so both events choose the current presence. Neither
  // may toggle the mark off or be dropped as a repeat.
  shell.backend().headless_tray().fire_menu_event(shell.app(), "presence_online");
  shell.backend().headless_tray().fire_menu_event(shell.app(), "presence_online");
  EXPECT_THAT(actions, ElementsAre(R"({"kind":"setPresence","presence":"online"})",
                                   R"({"kind":"setPresence","presence":"online"})"));
  EXPECT_THAT(shell.presence_marks(), ElementsAre(std::pair{std::string("presence_online"), true},
                                                  std::pair{std::string("presence_idle"), false},
                                                  std::pair{std::string("presence_dnd"), false},
                                                  std::pair{std::string("presence_offline"), false}));
}

TEST_F(Tray, LogoutTellsThePageAndLeavesTheMenuAlone) {
  auto& actions = shell.record_tray_actions();
  auto before = shell.menu();
  // Logout is disabled in a new menu, but the event is fired straight at the tray, so the handler
  // answers whatever the item's enabled state.
  shell.backend().headless_tray().fire_menu_event(shell.app(), "logout");
  EXPECT_THAT(actions, ElementsAre(R"({"kind":"logout","presence":null})"));
  EXPECT_EQ(shell.menu(), before);
}

TEST_F(Tray, ShowItemBringsTheWindowUpUnminimisedAndFocused) {
  shell.main()->visible = false;
  shell.main()->minimized = true;
  shell.backend().headless_tray().fire_menu_event(shell.app(), "show");
  // Unlike the icon's left click, this entry does not ask for visibility first; it shows the
  // window in any case.
  EXPECT_THAT(shell.operations_after_setup(), ElementsAre("unminimize", "show", "set_focus"));
  EXPECT_TRUE(shell.main()->visible);
}

TEST_F(Tray, QuitEndsWithZeroWithoutAskingThePageEvenWhileHidden) {
  auto& actions = shell.record_tray_actions();
  ASSERT_TRUE(shell.main()->hide().ok());
  shell.backend().headless_tray().fire_menu_event(shell.app(), "quit");
  EXPECT_EQ(shell.backend().exit_code(), 0);
  EXPECT_THAT(actions, IsEmpty());
}

TEST_F(Tray, UnknownIdsDoNothing) {
  auto& actions = shell.record_tray_actions();
  auto before = shell.menu();
  // Near misses of real ids: other case, a bare prefix, a missing prefix, an empty id, a trailing
  // space. Ids must match exactly, and "presence_" must not send an empty presence.
  for (const char* id : {"SHOW", "Quit", "presence_DND", "presence_", "online", "", "submenu-1", "logout "})
    shell.backend().headless_tray().fire_menu_event(shell.app(), id);
  EXPECT_THAT(actions, IsEmpty());
  EXPECT_EQ(shell.menu(), before);
  EXPECT_THAT(shell.operations_after_setup(), IsEmpty());
  EXPECT_EQ(shell.backend().exit_code(), std::nullopt);
}

TEST_F(Tray, APresenceItemStillTellsThePageWhenTheMarkCannotMove) {
  auto& actions = shell.record_tray_actions();
  // Clearing online is the first step of moving the mark, so the move fails at once, yet the event
  // must still go out.
  shell.failures().fail("set_checked:presence_online");
  shell.backend().headless_tray().fire_menu_event(shell.app(), "presence_idle");
  EXPECT_THAT(actions, ElementsAre(R"({"kind":"setPresence","presence":"idle"})"));
}

TEST(TrayWithoutState, PresenceItemsStillTellThePage) {
  Shell shell;  // no set-up step: nothing is managed yet
  auto& actions = shell.record_tray_actions();
  // Called directly because no tray has been built that could fire the event.
  handle_tray_menu_event(shell.app(), fw::MenuEvent{"presence_dnd"});
  EXPECT_THAT(actions, ElementsAre(R"({"kind":"setPresence","presence":"dnd"})"));
}

// ---- presence marks ----

TEST_F(Tray, ApplyingAPresenceStopsAtTheFirstFailure) {
  // Starting from offline makes the early stop visible: had the walk gone on past idle, dnd would
  // be checked and offline cleared.
  ASSERT_TRUE(apply_presence_to_tray(*state(), "offline").ok());
  shell.failures().fail("set_checked:presence_idle");
  auto status = apply_presence_to_tray(*state(), "dnd");
  EXPECT_FALSE(status.ok());
  // online was cleared before idle failed; dnd and offline were never reached.
  EXPECT_THAT(shell.presence_marks(), ElementsAre(std::pair{std::string("presence_online"), false},
                                                  std::pair{std::string("presence_idle"), false},
                                                  std::pair{std::string("presence_dnd"), false},
                                                  std::pair{std::string("presence_offline"), true}));
}

TEST_F(Tray, AnUnknownPresenceIsReportedAndCountsAsOnline) {
  // Starts away from online, so that "away" has to move the mark; if unknown values were ignored,
  // dnd would stay checked.
  ASSERT_TRUE(apply_presence_to_tray(*state(), "dnd").ok());
  testing::WarningLog log;
  for (const char* value : {"away", "Online", "", "dnd "}) {
    log.lines.clear();
    EXPECT_TRUE(apply_presence_to_tray(*state(), value).ok());
    ASSERT_EQ(log.lines.size(), 1u) << value;
    EXPECT_EQ(log.lines[0].target, "app_lib");
    // The value is appended as received, without quotes or trimming, so the empty one leaves the
    // text ending in a colon and a space.
    EXPECT_EQ(log.lines[0].text, std::string("unknown presence preference received: ") + value);
    for (const auto& [id, checked] : shell.presence_marks()) EXPECT_EQ(checked, id == "presence_online") << value;
  }
  log.lines.clear();
  EXPECT_TRUE(apply_presence_to_tray(*state(), "idle").ok());
  EXPECT_THAT(log.lines, IsEmpty());
}

TEST(TrayActionPayload, AlwaysWritesBothKeysKindFirst) {
  // A missing presence is written as null and not left out, so the page finds the same two keys in
  // both kinds of payload.
  EXPECT_EQ(fw::dump_json(to_json({"logout", std::nullopt})), R"({"kind":"logout","presence":null})");
  EXPECT_EQ(fw::dump_json(to_json({"setPresence", "dnd"})), R"({"kind":"setPresence","presence":"dnd"})");
  EXPECT_TRUE(fw::is_valid_event_name(kTrayActionEvent));
}

}  // namespace
}  // namespace qv::shell
