// The real program's tray item over D-Bus, with a test watcher and host on a
// private session bus: registration, the exported menu, a left click on the
// icon, --hidden with a host, and quitting from the menu.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "gui_support.hpp"

namespace qv::gui {
namespace {

using fw::Json;

class TrayOverDbus : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = missing_tray_tools_reason(); !reason.empty()) GTEST_SKIP() << reason;
    ASSERT_TRUE(x.connected()) << "cannot open display " << std::getenv("DISPLAY");
    bus = std::make_unique<DbusSession>();
    ASSERT_TRUE(bus->started()) << "could not start a private session bus";
    host = std::make_unique<SniHost>(bus->address());
    ASSERT_TRUE(host->ready()) << "the test tray host did not start";
  }

  void start(std::vector<std::string> args) {
    app = std::make_unique<Quorvel>(std::move(args), bus->address());
    ASSERT_TRUE(host->wait_for_item()) << "no tray item registered; " << app->process().describe_end() << "\n"
                                       << app->output_tail();
  }

  bool mapped() {
    auto window = x.find(app->pid(), "Quorvel");
    return window && window->mapped;
  }

  XServer x;
  std::unique_ptr<DbusSession> bus;
  std::unique_ptr<SniHost> host;
  std::unique_ptr<Quorvel> app;  // ends before the host and the bus
};

TEST_F(TrayOverDbus, ItemRegistersAsQuorvelWithTheMenuAsBuilt) {
  start({});
  auto props = host->props();
  ASSERT_TRUE(props.value("ok", false)) << props;
  EXPECT_EQ(props["props"]["Title"], "Quorvel");
  EXPECT_EQ(props["props"]["ToolTipTitle"], "Quorvel");
  EXPECT_EQ(props["props"]["Status"], "Active");
  // A left click activates the item instead of opening the menu.
  EXPECT_EQ(props["props"]["ItemIsMenu"], false);
  EXPECT_THAT(props["props"]["IconSizes"], ::testing::Contains(Json::array({32, 32})));

  auto answer = host->menu();
  ASSERT_TRUE(answer.value("ok", false)) << answer;
  std::vector<std::string> rows;
  std::function<void(const Json&, const std::string&)> flatten = [&](const Json& entries, const std::string& indent) {
    for (const auto& e : entries) {
      std::string row = indent + (e["type"] == "separator" ? "---" : e["label"].get<std::string>());
      row += e["enabled"].get<bool>() ? "" : " (disabled)";
      if (e["toggle-type"] == "checkmark") row += e["toggle-state"] == 1 ? " [x]" : " [ ]";
      rows.push_back(row);
      flatten(e["children"], indent + "  ");
    }
  };
  flatten(answer["menu"], "");
  EXPECT_THAT(rows, ::testing::ElementsAre("Quorvel'i Göster", "Durum değiştir (disabled)", "  Çevrim içi [x]",
                                           "  Dışarıda [ ]", "  Meşgul [ ]", "  Çevrim dışı [ ]", "---",
                                           "Çıkış yap (disabled)", "Uygulamayı kapat"));
}

TEST_F(TrayOverDbus, ActivatingTheItemTogglesTheWindow) {
  start({});
  ASSERT_TRUE(eventually([&] { return mapped(); }, kStartTimeout)) << app->output_tail();
  const auto id = x.find(app->pid(), "Quorvel")->id;

  ASSERT_TRUE(host->activate());
  EXPECT_TRUE(eventually([&] { return !mapped(); })) << "a left click did not hide the window";
  EXPECT_TRUE(x.exists(id));

  ASSERT_TRUE(host->activate());
  EXPECT_TRUE(eventually([&] { return mapped(); })) << "a second left click did not bring the window back";
  EXPECT_EQ(x.find(app->pid(), "Quorvel")->id, id);
}

TEST_F(TrayOverDbus, HiddenWithAHostShowsNoWindowUntilTheIconIsClicked) {
  start({"--hidden"});
  // A call the program answers from its event loop, so the set-up step and
  // whatever it showed are behind us.
  ASSERT_TRUE(host->props().value("ok", false));
  EXPECT_FALSE(mapped());

  ASSERT_TRUE(host->activate());
  EXPECT_TRUE(eventually([&] { return mapped(); }, kStartTimeout)) << "the hidden window could not be brought back";
}

TEST_F(TrayOverDbus, QuitFromTheMenuEndsWithZeroWhileHidden) {
  start({"--hidden"});
  auto clicked = host->click_menu_item("Uygulamayı kapat");
  ASSERT_TRUE(clicked.value("ok", false)) << clicked << "\n" << app->output_tail();
  EXPECT_EQ(app->process().wait_exit(kChangeTimeout), 0)
      << app->process().describe_end() << "\n" << app->output_tail();
}

}  // namespace
}  // namespace qv::gui
