// The real browser launcher, each case in a child process with a private XDG
// environment whose default http(s) handler is a script that records its
// arguments.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "framework/qt/gio_url_launcher.hpp"

namespace qv::fw::qt {
namespace {

namespace fs = std::filesystem;

class Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random suffix gives each test its own folder, so runs side by side do not see each
    // other's records.
    root = fs::temp_directory_path() / ("qv-launcher-" + std::to_string(std::random_device{}()));
    for (const char* sub : {"data/applications", "config", "empty", "home"}) fs::create_directories(root / sub);
    record = root / "argv";
    const fs::path script = root / "recorder.sh";
    // Arguments are written with a zero byte after each, first to a .part file that is then
    // renamed. The record therefore appears complete, and a reader that waits for its existence
    // cannot catch it half written.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" << record.string() << ".part'\nmv '"
                          << record.string() << ".part' '" << record.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    desktop = "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + script.string() +
              " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
    defaults = "[Default Applications]\nx-scheme-handler/http=recorder.desktop\nx-scheme-handler/https=recorder.desktop\n";
  }
  void TearDown() override { fs::remove_all(root); }

  // Kept out of SetUp so that a test can run without any handler.
  void install_handler() {
    std::ofstream(root / "data/applications/recorder.desktop") << desktop;
    std::ofstream(root / "config/mimeapps.list") << defaults;
  }

  // Opens `url` in a child whose environment is only the temporary one; true if the launcher said it worked.
  bool open_in_child(const std::string& url) {
    // The environment is changed in the child, so the test process keeps its own.
    pid_t pid = fork();
    if (pid == 0) {
      clearenv();
      setenv("HOME", (root / "home").c_str(), 1);
      setenv("PATH", "/usr/bin:/bin", 1);
      setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
      setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
      // Left unset, the search would fall back to the system's folders and could find a real
      // browser.
      setenv("XDG_DATA_DIRS", (root / "empty").c_str(), 1);
      setenv("XDG_CONFIG_DIRS", (root / "empty").c_str(), 1);
      GioUrlLauncher launcher;
      // Leaves without running the test program's exit handlers a second time; the exit code
      // carries the result to the parent.
      _exit(launcher.open(url).ok() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal counts as a failed launch too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // The handler's arguments, once it has written them.
  std::vector<std::string> recorded() {
    // The launcher may return before the handler has run, so this polls for up to 200 times 50 ms,
    // which is 10 seconds.
    for (int i = 0; i < 200 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(record, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::vector<std::string> args;
    std::string all = s.str(), current;
    for (char c : all) {
      // Splitting on the zero byte keeps spaces and empty arguments intact.
      if (c == '\0') {
        args.push_back(current);
        current.clear();
      } else {
        current += c;
      }
    }
    return args;
  }

  fs::path root, record;
  std::string desktop, defaults;
};

TEST_F(Launcher, TheDefaultHandlerGetsTheUrlAsExactlyOneArgument) {
  install_handler();
  // Full of characters a shell would split on, expand or run, so the URL arrives unchanged as long
  // as no shell interprets it.
  const std::string url = "https://ex.com/a%20b?q=|^()%&x=$(touch%20/tmp/x);`id`&y='z'";
  ASSERT_TRUE(open_in_child(url));
  EXPECT_EQ(recorded(), std::vector<std::string>{url});
}

TEST_F(Launcher, WithoutAHandlerTheLaunchFails) {
  EXPECT_FALSE(open_in_child("https://ex.com/"));
  EXPECT_FALSE(fs::exists(record));
}

TEST_F(Launcher, OnlyWebLinksAreHandedOn) {
  install_handler();
  EXPECT_FALSE(open_in_child("file:///etc/passwd"));
  // Contains a web link but begins with a dash, which a handler could take for an option, so the
  // string is judged from its start.
  EXPECT_FALSE(open_in_child("-x https://ex.com/"));
}

}  // namespace
}  // namespace qv::fw::qt
