// Start at sign-in: the XDG desktop entry and its Exec quoting, and the
// Windows forms.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "framework/core/autostart_windows.hpp"
#include "framework/core/windows_command_line.hpp"
#include "framework/core/autostart_xdg.hpp"

namespace qv::fw {
namespace {

// Covers start at sign-in on both platforms without touching the user's own settings. The XDG part
// runs from quoting the Exec line and reading an entry's switches to writing and removing real
// files in a temporary folder. The Windows part checks only pure functions on strings and bytes.
// XdgAutostart gets its environment through a lookup function, which lets each test decide where
// the entry goes.
TEST(DesktopEntryTest, ExecQuotingTable) {
  // The program is quoted in every row, an argument only when it needs it: 50%% stays bare, while
  // an empty argument must become "" or it would vanish. A single backslash in a path ends up as
  // four, doubled once for the quotes and once for the string value. A line break is written as
  // the two characters \n, so the entry stays on one line.
  const std::tuple<const char*, std::vector<std::string>, const char*> cases[] = {
      {"/usr/bin/quorvel", {"--hidden"}, R"("/usr/bin/quorvel" --hidden)"},
      {"/opt/My Apps/quorvel", {"--hidden"}, R"("/opt/My Apps/quorvel" --hidden)"},
      // Inside quotes " ` $ \ take a backslash; then every backslash is doubled for the string value.
      {"/opt/a\"b/q", {}, R"("/opt/a\\"b/q")"},
      {"/opt/$HOME/q", {}, R"("/opt/\\$HOME/q")"},
      {"/opt/back\\slash/q", {}, R"("/opt/back\\\\slash/q")"},
      {"/opt/tick`/q", {}, R"("/opt/tick\\`/q")"},
      // Field codes are not ours: a percent sign is doubled.
      {"/opt/100%/q", {"50%"}, R"("/opt/100%%/q" 50%%)"},
      {"/usr/bin/q", {"a b", "", "x;y"}, R"("/usr/bin/q" "a b" "" "x;y")"},
      {"/usr/bin/q", {"line\nbreak"}, R"("/usr/bin/q" "line\nbreak")"},
  };
  for (const auto& [program, args, exec] : cases) EXPECT_EQ(desktop_entry_exec(program, args), exec) << program;
}

// An entry counts as enabled unless one of the two keys says otherwise. Only the [Desktop Entry]
// group is consulted: the last case has Hidden=true in an action group and stays enabled.
TEST(DesktopEntryTest, EnabledUnlessHiddenOrSwitchedOff) {
  EXPECT_TRUE(desktop_entry_enabled("[Desktop Entry]\nType=Application\nExec=q\n"));
  EXPECT_FALSE(desktop_entry_enabled("[Desktop Entry]\nHidden=true\n"));
  EXPECT_FALSE(desktop_entry_enabled("[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n"));
  EXPECT_TRUE(desktop_entry_enabled("[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n"));
  EXPECT_TRUE(desktop_entry_enabled("[Desktop Entry]\n[Desktop Action x]\nHidden=true\n"));
}

class XdgAutostartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/qv-autostart-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // The lookup owns a copy of the map, so it stays valid after this call returns. An unset
  // variable yields nullopt, which is different from one set to an empty string.
  XdgAutostart with_env(std::map<std::string, std::string> env) {
    return XdgAutostart([env](const char* name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    });
  }
  // A file that cannot be opened reads as an empty string, so a comparison with the expected text
  // fails.
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path root_;
  // The space in the program path makes the written Exec line depend on the quoting.
  AutostartEntry entry_{"Quorvel", "com.vomo.quorvel.beta", "/opt/Quorvel App/quorvel", {"--hidden"}};
};

TEST_F(XdgAutostartTest, EnableWritesTheEntryAndDisableRemovesIt) {
  // Both variables are set to different folders, so the expected path also shows that
  // XDG_CONFIG_HOME wins over HOME.
  auto autostart = with_env({{"XDG_CONFIG_HOME", (root_ / "config").string()}, {"HOME", (root_ / "home").string()}});
  const auto path = root_ / "config" / "autostart" / "com.vomo.quorvel.beta.desktop";
  EXPECT_EQ(autostart.entry_path(entry_).value(), path);
  // A missing entry is a successful answer of false, not an error.
  EXPECT_FALSE(autostart.is_enabled(entry_).value());

  ASSERT_TRUE(autostart.enable(entry_));
  EXPECT_TRUE(autostart.is_enabled(entry_).value());
  // Compares the whole file, so the order of the keys counts too.
  EXPECT_EQ(read(path),
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Quorvel\n"
            "Exec=\"/opt/Quorvel App/quorvel\" --hidden\nTerminal=false\nStartupNotify=false\n"
            "X-GNOME-Autostart-enabled=true\n");
  ASSERT_TRUE(autostart.enable(entry_));  // again: still one entry
  // Counts everything in the folder, so a leftover temporary file would fail this as well as a
  // second entry.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);

  ASSERT_TRUE(autostart.disable(entry_));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(autostart.is_enabled(entry_).value());
  EXPECT_TRUE(autostart.disable(entry_));  // nothing to remove is no error
}

TEST_F(XdgAutostartTest, WhereTheEntryGoes) {
  EXPECT_EQ(with_env({{"HOME", "/home/u"}}).entry_path(entry_).value(),
            "/home/u/.config/autostart/com.vomo.quorvel.beta.desktop");
  // An empty XDG_CONFIG_HOME is treated like an unset one.
  EXPECT_EQ(with_env({{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", ""}}).entry_path(entry_).value(),
            "/home/u/.config/autostart/com.vomo.quorvel.beta.desktop");
  // A relative XDG_CONFIG_HOME is ignored, as the base-directory rules say.
  EXPECT_EQ(with_env({{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "rel"}}).entry_path(entry_).value(),
            "/home/u/.config/autostart/com.vomo.quorvel.beta.desktop");
  // With neither variable there is no base folder, and the result is an error instead of a guessed
  // path.
  EXPECT_FALSE(with_env({}).entry_path(entry_).ok());
  AutostartEntry escaping = entry_;
  // The identifier becomes the file name, so one with path parts is refused. Joined as it stands,
  // this one would lead out of the autostart folder to /home/u/evil.desktop.
  escaping.identifier = "../../evil";
  EXPECT_FALSE(with_env({{"HOME", "/home/u"}}).entry_path(escaping).ok());
}

TEST_F(XdgAutostartTest, AFolderThatCannotBeMadeFailsEnable) {
  // The temporary stream closes at the end of this statement, so the file exists before enable()
  // tries to create a folder beneath it.
  std::ofstream(root_ / "config") << "a file where the folder should be";
  auto autostart = with_env({{"XDG_CONFIG_HOME", (root_ / "config").string()}});
  auto status = autostart.enable(entry_);
  ASSERT_FALSE(status);
  EXPECT_NE(status.error().message.find("cannot create"), std::string::npos);
}

TEST(WindowsAutostartTest, RunValueAndStartupSwitch) {
  EXPECT_EQ(windows_run_value("C:\\Program Files\\Quorvel\\Quorvel.exe", {"--hidden"}),
            "\"C:\\Program Files\\Quorvel\\Quorvel.exe\" --hidden");
  // Backslashes are doubled only where a quote follows. "C:\dir\" needs no quotes and stays as it
  // is, but in "C:\my dir\" the last backslash would escape the closing quote, so it is doubled.
  // In the last row one backslash before a quote becomes three: two for itself and one for the
  // quote.
  const std::pair<const char*, const char*> quoting[] = {
      {"--hidden", "--hidden"},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\dir\\", "C:\\dir\\"},
      {"C:\\my dir\\", "\"C:\\my dir\\\\\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
  };
  for (const auto& [arg, quoted] : quoting) EXPECT_EQ(windows_quote_argument(arg), quoted) << arg;

  // An absent value counts as approved. A first byte of 0x06 passes even in a value of three
  // bytes, while 0x03 means switched off.
  EXPECT_TRUE(windows_startup_approved({}));
  EXPECT_TRUE(windows_startup_approved(windows_startup_enabled_value()));
  EXPECT_TRUE(windows_startup_approved({0x06, 0, 0}));
  EXPECT_FALSE(windows_startup_approved({0x03, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0}));
  EXPECT_EQ(windows_startup_enabled_value().size(), 12u);
}

}  // namespace
}  // namespace qv::fw
