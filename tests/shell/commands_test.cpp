// The native command dispatcher as the page reaches it through the framework,
// and the tray-state command.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "shell_harness.hpp"
#include "src/commands.hpp"

namespace qv::shell {
namespace {

using fw::Json;
using testing::Shell;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Each test gets a fresh Shell whose set-up step has already run, sends commands through
// shell.invoke and then reads the menu and the presence marks back. The answer alone is not
// enough: a rejected call must be shown to leave the menu alone, or to stop at a known step. The
// helpers send the sync command with chosen arguments and reduce the menu to flags, texts or
// checked ids that compare in one line. Parameterized fixtures derive from this one, so their
// cases start from the same menu: Turkish texts, both signed-in items disabled, online checked.
class Commands : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(shell.setup().ok()); }

  // Leaves out the language key, so a call through this helper never relabels the menu.
  testing::Answer sync(Json is_authenticated, Json presence) {
    return shell.invoke("sync_tray_menu_state",
                        {{"isAuthenticated", std::move(is_authenticated)}, {"presencePreference", std::move(presence)}});
  }
  // (submenu enabled, logout enabled)
  std::pair<bool, bool> signed_in_items() {
    auto menu = shell.menu();
    // Positions count the separator: 0 is show, 1 the status submenu, 2 the separator, 3 sign out,
    // 4 quit. An entry inserted above sign out shifts these indexes.
    return {menu.at(1).enabled, menu.at(3).enabled};
  }
  // Every entry's text, submenu items indented, separators left out.
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& entry : shell.menu()) {
      if (entry.kind == "separator") continue;
      out.push_back(entry.text);
      // The two-space indent is part of the expected texts, so a submenu item that moved to the
      // top level would no longer compare equal.
      for (const auto& child : entry.children) out.push_back("  " + child.text);
    }
    return out;
  }
  // Signs in and picks idle on purpose: both differ from the starting menu, so a test can see that
  // the rest of the call took effect along with the language.
  testing::Answer sync_in(Json language) {
    return shell.invoke("sync_tray_menu_state",
                        {{"isAuthenticated", true}, {"presencePreference", "idle"}, {"language", std::move(language)}});
  }
  // Returns a list and not a single id, so that no mark at all, or two at once, shows up as a
  // mismatch. An empty list is a real outcome when a sync stops halfway.
  std::vector<std::string> checked() {
    std::vector<std::string> out;
    for (const auto& [id, on] : shell.presence_marks())
      if (on) out.push_back(id);
    return out;
  }

  Shell shell;
};

// Names that differ from a native command only in case or spacing are not commands.
TEST_F(Commands, NamesMatchExactlyOrTheFrameworkAnswersNotFound) {
  for (const char* name : {"Sync_Tray_Menu_State", "SYNC_TRAY_MENU_STATE", "sync_tray_menu_state ", " sync_tray_menu_state",
                           "sync-tray-menu-state", "syncTrayMenuState", "Open_External_Url", "CHECK_FOR_APP_UPDATE",
                           "install_App_Update", "Download_Attachment_To_Path", "upload_presigned_POST", "", "nope"}) {
    // The arguments are valid for the sync command, so a name matched too loosely would succeed
    // and enable the items; the check after the loop looks for that too.
    auto answer = shell.invoke(name, {{"isAuthenticated", true}, {"presencePreference", "idle"}});
    ASSERT_TRUE(answer.answered) << name;
    EXPECT_FALSE(answer.ok) << name;
    // The name comes back unaltered, spaces included: the empty name gives "Command", two spaces,
    // "not found".
    EXPECT_EQ(answer.value, Json(std::string("Command ") + name + " not found"));
  }
  EXPECT_EQ(signed_in_items(), std::pair(false, false));
}

// Calls the dispatcher directly, without the framework around it. Returning false means "not
// mine", and the responder must then stay unused, because the not-found answer is the framework's
// to give.
TEST_F(Commands, ADeclinedInvocationIsLeftForTheFramework) {
  bool answered = false;
  fw::Invocation invocation;
  invocation.command = "Sync_Tray_Menu_State";
  invocation.app = &shell.app();
  invocation.responder = std::make_shared<fw::Responder>([&answered](bool, Json) { answered = true; });
  EXPECT_FALSE(dispatch_invoke(invocation));
  EXPECT_FALSE(answered);
}

TEST_F(Commands, SignedInEnablesTheItemsAndMovesTheMark) {
  auto answer = sync(true, "idle");
  ASSERT_TRUE(answer.answered);
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, Json(nullptr));
  EXPECT_EQ(signed_in_items(), std::pair(true, true));
  // The menu starts with online checked, so finding idle alone also proves that the old mark was
  // cleared.
  EXPECT_THAT(checked(), ::testing::ElementsAre("presence_idle"));
}

TEST_F(Commands, SignedOutDisablesTheItemsButTheMarkStillFollows) {
  // Signing in with idle first means that both flags and the mark have to change in the second
  // call.
  ASSERT_TRUE(sync(true, "idle").ok);
  auto answer = sync(false, "dnd");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(signed_in_items(), std::pair(false, false));
  EXPECT_THAT(checked(), ::testing::ElementsAre("presence_dnd"));
}

TEST_F(Commands, AnUnknownPreferenceResolvesAndChecksOnline) {
  // Starts from dnd, because online is also the initial mark and could otherwise be a leftover and
  // not the result of the fallback.
  ASSERT_TRUE(sync(true, "dnd").ok);
  testing::WarningLog log;
  auto answer = sync(true, "busy");
  // A string of unknown value is not an argument error: the call succeeds, falls back to online
  // and logs one warning. A presence of the wrong type is rejected instead.
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, Json(nullptr));
  EXPECT_THAT(checked(), ::testing::ElementsAre("presence_online"));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].text, "unknown presence preference received: busy");
}

TEST_F(Commands, RepeatingACallLeavesTheSameMenu) {
  ASSERT_TRUE(sync(true, "offline").ok);
  auto once = shell.menu();
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(sync(true, "offline").ok);
  EXPECT_EQ(shell.menu(), once);
}

TEST_F(Commands, UnrelatedKeysAreIgnored) {
  auto answer =
      shell.invoke("sync_tray_menu_state", {{"isAuthenticated", true}, {"presencePreference", "dnd"}, {"extra", 1}});
  EXPECT_TRUE(answer.ok);
  EXPECT_THAT(checked(), ::testing::ElementsAre("presence_dnd"));
}

// In menu order and in the form texts() produces. The Turkish list is also what the menu shows
// before any sync.
const std::vector<std::string> kTurkishTexts = {"Quorvel'i Göster", "Durum değiştir", "  Çevrim içi", "  Dışarıda",
                                                "  Meşgul",         "  Çevrim dışı",  "Çıkış yap",    "Uygulamayı kapat"};
const std::vector<std::string> kEnglishTexts = {"Show Quorvel",     "Change status", "  Online",  "  Away",
                                                "  Do not disturb", "  Offline",     "Sign out", "Quit Quorvel"};

TEST_F(Commands, ThePageLanguageRelabelsTheMenuAndTurkishBringsItsTextsBack) {
  ASSERT_EQ(texts(), kTurkishTexts);
  auto answer = sync_in("en");
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_EQ(texts(), kEnglishTexts);
  // The rest of the call still applies.
  EXPECT_EQ(signed_in_items(), std::pair(true, true));
  EXPECT_THAT(checked(), ::testing::ElementsAre("presence_idle"));
  // A call that does not name the language leaves the texts as they are.
  ASSERT_TRUE(sync(false, "dnd").ok);
  EXPECT_EQ(texts(), kEnglishTexts);

  // Turkish has to be asked for by name; leaving the language out has just been shown to keep
  // English.
  ASSERT_TRUE(sync_in("tr").ok);
  EXPECT_EQ(texts(), kTurkishTexts);
}

class UnknownLanguage : public Commands, public ::testing::WithParamInterface<const char*> {};

// Begins in English and not in the initial Turkish, so a fallback to the default language would be
// noticed.
TEST_P(UnknownLanguage, IsReportedAndLeavesTheTextsWhileTheRestApplies) {
  ASSERT_TRUE(sync_in("en").ok);
  // Undoes the sign-in and the idle mark that sync_in just made. The enabled items and idle
  // checked below can then only come from the call under test.
  ASSERT_TRUE(sync(false, "online").ok);
  testing::WarningLog log;
  auto answer = sync_in(GetParam());
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(texts(), kEnglishTexts);
  EXPECT_EQ(signed_in_items(), std::pair(true, true));
  EXPECT_THAT(checked(), ::testing::ElementsAre("presence_idle"));
  ASSERT_EQ(log.lines.size(), 1u);
  // The value is appended as received: for the empty string the message ends right after the colon
  // and space, and for " tr" two spaces follow the colon.
  EXPECT_EQ(log.lines[0].text, std::string("unknown interface language received: ") + GetParam());
}

// Languages match exactly, so another case, a region suffix or a leading space makes a known code
// unknown.
INSTANTIATE_TEST_SUITE_P(Values, UnknownLanguage, ::testing::Values("de", "", "EN", "en-US", " tr", "system"),
                         [](const auto& info) {
                           // Test names must be unique and hold only letters, digits and
                           // underscores. The index keeps them apart when little else survives: ""
                           // becomes _1 and "en-US" becomes _3enUS.
                           std::string name = "_" + std::to_string(info.index);
                           for (char c : std::string(info.param))
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

TEST_F(Commands, AFailedRelabelRejectsInTurkish) {
  // Makes only the quit item's relabel fail. The rejection is in Turkish even though the call
  // asked for English.
  shell.failures().fail("set_text:quit");
  auto answer = sync_in("en");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, Json("Tray menüsü güncellenemedi."));
}

struct RejectedArgs {
  const char* name;
  Json args;
  // The argument name that the error text must contain.
  const char* key;
};
// Test names carry the case; the default printer would dump its bytes.
void PrintTo(const RejectedArgs& c, std::ostream* os) { *os << c.name; }

class SyncArgumentRejection : public Commands, public ::testing::WithParamInterface<RejectedArgs> {};

TEST_P(SyncArgumentRejection, NamesTheKeyAndTheCommandAndChangesNothing) {
  // Signed in with dnd is the opposite of what most cases carry (signed out, idle), so a partly
  // applied call would change the menu.
  ASSERT_TRUE(sync(true, "dnd").ok);
  auto before = shell.menu();
  testing::WarningLog log;
  auto answer = shell.invoke("sync_tray_menu_state", GetParam().args);
  ASSERT_TRUE(answer.answered);
  EXPECT_FALSE(answer.ok);
  ASSERT_TRUE(answer.value.is_string());
  const auto text = answer.value.get<std::string>();
  EXPECT_THAT(text, HasSubstr(GetParam().key));
  EXPECT_THAT(text, HasSubstr("sync_tray_menu_state"));
  // Argument errors must stay distinct from the general message used when a menu step fails.
  EXPECT_NE(text, kTrayUpdateFailed);
  EXPECT_EQ(shell.menu(), before);
  EXPECT_THAT(log.lines, IsEmpty());
}

// Where both keys are absent or misspelt, isAuthenticated is the one expected in the text. A null
// language is rejected, although leaving the key out is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, SyncArgumentRejection,
    ::testing::Values(
        RejectedArgs{"NoArguments", Json::object(), "isAuthenticated"},
        RejectedArgs{"ArgumentsNotAnObject", Json::array({true, "idle"}), "isAuthenticated"},
        RejectedArgs{"MissingPresence", {{"isAuthenticated", false}}, "presencePreference"},
        RejectedArgs{"MissingAuthenticated", {{"presencePreference", "idle"}}, "isAuthenticated"},
        RejectedArgs{"AuthenticatedAsText", {{"isAuthenticated", "true"}, {"presencePreference", "idle"}},
                     "isAuthenticated"},
        RejectedArgs{"AuthenticatedAsNumber", {{"isAuthenticated", 1}, {"presencePreference", "idle"}},
                     "isAuthenticated"},
        RejectedArgs{"AuthenticatedNull", {{"isAuthenticated", nullptr}, {"presencePreference", "idle"}},
                     "isAuthenticated"},
        // The flags would change first if the command ran before all its arguments were read.
        RejectedArgs{"PresenceNull", {{"isAuthenticated", false}, {"presencePreference", nullptr}},
                     "presencePreference"},
        RejectedArgs{"PresenceAsNumber", {{"isAuthenticated", false}, {"presencePreference", 3}},
                     "presencePreference"},
        RejectedArgs{"PresenceAsList", {{"isAuthenticated", false}, {"presencePreference", Json::array({"idle"})}},
                     "presencePreference"},
        RejectedArgs{"LanguageAsNumber",
                     {{"isAuthenticated", false}, {"presencePreference", "idle"}, {"language", 1}}, "language"},
        RejectedArgs{"LanguageNull",
                     {{"isAuthenticated", false}, {"presencePreference", "idle"}, {"language", nullptr}}, "language"},
        RejectedArgs{"LanguageAsList",
                     {{"isAuthenticated", false}, {"presencePreference", "idle"}, {"language", Json::array({"en"})}},
                     "language"},
        RejectedArgs{"KeysInSnakeCase", {{"is_authenticated", false}, {"presence_preference", "idle"}},
                     "isAuthenticated"}),
    [](const auto& info) { return std::string(info.param.name); });

struct MenuFailure {
  // The menu operation to fail, written as operation, colon, item id.
  const char* op;
  // What the menu looks like after the failed call, starting from signed out with online.
  std::pair<bool, bool> items;
  // Ids left checked; empty when the old mark was cleared before the failure.
  std::vector<std::string> checked;
};
// Test names carry the case; the default printer would dump its bytes.
void PrintTo(const MenuFailure& c, std::ostream* os) { *os << c.op; }

class SyncMenuFailure : public Commands, public ::testing::WithParamInterface<MenuFailure> {};

// A sync enables the submenu, then sign out, then writes the marks, and nothing is rolled back. If
// sign out fails, the submenu stays enabled, which gives {true, false} with online still checked.
TEST_P(SyncMenuFailure, RejectsInTurkishAndKeepsTheStepsAlreadyDone) {
  shell.failures().fail(GetParam().op);
  testing::WarningLog log;
  auto answer = sync(true, "offline");
  ASSERT_TRUE(answer.answered);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, Json("Tray menüsü güncellenemedi."));
  EXPECT_EQ(signed_in_items(), GetParam().items);
  EXPECT_EQ(checked(), GetParam().checked);
  EXPECT_THAT(log.lines, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SyncMenuFailure,
    ::testing::Values(MenuFailure{"set_enabled:submenu-1", {false, false}, {"presence_online"}},
                      MenuFailure{"set_enabled:logout", {true, false}, {"presence_online"}},
                      // online is cleared before idle fails; offline is never reached.
                      MenuFailure{"set_checked:presence_idle", {true, true}, {}},
                      MenuFailure{"set_checked:presence_offline", {true, true}, {}}),
    [](const auto& info) {
      // Turns each operation into a valid test name: "set_enabled:submenu-1" becomes
      // set_enabled_submenu_1.
      std::string name = info.param.op;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// A plain TEST, because the fixture would run the set-up step. The call must still be answered,
// with a rejection that names the command.
TEST(CommandsBeforeTheTray, SyncIsRejectedForUnmanagedState) {
  Shell shell;  // no set-up step, so no tray state
  auto answer = shell.invoke("sync_tray_menu_state", {{"isAuthenticated", true}, {"presencePreference", "idle"}});
  ASSERT_TRUE(answer.answered);
  EXPECT_FALSE(answer.ok);
  EXPECT_THAT(answer.value.get<std::string>(), HasSubstr("state not managed"));
  EXPECT_THAT(answer.value.get<std::string>(), HasSubstr("sync_tray_menu_state"));
}

TEST_F(Commands, OnlyTheApplicationOriginMayCall) {
  // The arguments are valid and the last parameter replaces the calling origin, so the origin is
  // the only ground for refusal.
  auto answer = shell.invoke("sync_tray_menu_state", {{"isAuthenticated", true}, {"presencePreference", "idle"}},
                             "https://evil.example");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(signed_in_items(), std::pair(false, false));
}

}  // namespace
}  // namespace qv::shell
