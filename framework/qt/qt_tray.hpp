// Tray icon and menus on Qt: QSystemTrayIcon, shown through a StatusNotifierItem
// host over D-Bus where one exists, and QMenu/QAction behind the menu handles.
#pragma once

#include <QMenu>
#include <QSystemTrayIcon>
#include <memory>
#include <vector>

#include "framework/core/app.hpp"
#include "framework/core/menu.hpp"
#include "framework/core/tray.hpp"

namespace qv::fw::qt {

class QtMenus final : public MenuService {
 public:
  explicit QtMenus(App*& app) : app_(app) {}
  Result<std::shared_ptr<MenuItem>> item(std::string id, std::string text, bool enabled) override;
  Result<std::shared_ptr<CheckMenuItem>> check_item(std::string id, std::string text, bool enabled,
                                                    bool checked) override;
  Result<std::shared_ptr<Submenu>> submenu(std::string text, bool enabled) override;
  Result<std::shared_ptr<Separator>> separator() override;
  Result<std::shared_ptr<Menu>> menu(std::vector<MenuEntry> entries) override;

 private:
  App*& app_;
  int next_submenu_ = 1;
};

class QtTray final : public TrayService {
 public:
  explicit QtTray(App*& app) : app_(app) {}
  ~QtTray() override;
  Status build(TrayIconSpec spec) override;
  bool host_available() const override;

 private:
  App*& app_;
  std::vector<std::unique_ptr<QSystemTrayIcon>> icons_;
  std::vector<TrayIconSpec> specs_;
};

}  // namespace qv::fw::qt
