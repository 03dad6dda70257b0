/*
 * Wraps QAction and QMenu in menu handles and puts the finished menu behind a system tray icon.
 * QtMenus creates the entries and assembles them, collecting the actions in one flat list;
 * QtTray::build connects that list to the menu handler and the icon's clicks to the icon handler.
 * The handles own their Qt objects, so whoever shows an action must also hold its handle. Changes
 * to an item go through on_loop, while creating and assembling touch Qt directly and belong on the
 * loop thread.
 */
#include "qt_tray.hpp"

#include <QAction>
#include <QImage>
#include <QPixmap>

namespace qv::fw::qt {

namespace {

// Without an app there is no loop to hand the job to, so it runs on the calling thread. The
// handles store a reference to the pointer, so one made before the app exists uses the loop as
// soon as the pointer is set.
template <class F>
auto on_loop(App* app, F job) {
  return app ? app->run_on_loop(std::move(job)) : job();
}

// Owns its action: deleting an action also takes it out of the menus that show it, so the item
// vanishes with its last handle. The jobs capture by reference, which holds because on_loop
// returns their result and so has to wait for them.
struct QtItem final : MenuItem {
  QtItem(App*& app, std::string id, QAction* action) : app_(app), id_(std::move(id)), action(action) {}
  ~QtItem() override { delete action; }
  std::string id() const override { return id_; }
  Status set_enabled(bool enabled) override {
    return on_loop(app_, [&]() -> Status {
      action->setEnabled(enabled);
      return {};
    });
  }
  Status set_text(std::string text) override {
    return on_loop(app_, [&]() -> Status {
      action->setText(QString::fromStdString(text));
      return {};
    });
  }
  App*& app_;
  std::string id_;
  QAction* action;
};

struct QtCheck final : CheckMenuItem {
  QtCheck(App*& app, std::string id, QAction* action) : app_(app), id_(std::move(id)), action(action) {}
  ~QtCheck() override { delete action; }
  std::string id() const override { return id_; }
  Status set_enabled(bool enabled) override {
    return on_loop(app_, [&]() -> Status {
      action->setEnabled(enabled);
      return {};
    });
  }
  Status set_text(std::string text) override {
    return on_loop(app_, [&]() -> Status {
      action->setText(QString::fromStdString(text));
      return {};
    });
  }
  // Setting the mark from code does not emit triggered, so the menu handler hears only of the
  // user's choices. On a user's click Qt flips the mark first, and a handler that asks is_checked
  // gets the new state.
  Status set_checked(bool checked) override {
    return on_loop(app_, [&]() -> Status {
      action->setChecked(checked);
      return {};
    });
  }
  Result<bool> is_checked() const override {
    return on_loop(app_, [&]() -> Result<bool> { return action->isChecked(); });
  }
  App*& app_;
  std::string id_;
  QAction* action;
};

struct QtSubmenu final : Submenu {
  QtSubmenu(App*& app, std::string id, QMenu* menu) : app_(app), id_(std::move(id)), menu(menu) {}
  ~QtSubmenu() override { delete menu; }
  std::string id() const override { return id_; }
  Status set_enabled(bool enabled) override {
    return on_loop(app_, [&]() -> Status {
      menu->setEnabled(enabled);
      return {};
    });
  }
  Status set_text(std::string text) override {
    return on_loop(app_, [&]() -> Status {
      menu->setTitle(QString::fromStdString(text));
      return {};
    });
  }
  // A null item fails the cast too and gets the same error. Append before the submenu goes into a
  // menu: QtMenus::menu copies the children's actions at that moment, and a child added later is
  // shown but not connected to the handler.
  Status append(std::shared_ptr<CheckMenuItem> item) override {
    auto* check = dynamic_cast<QtCheck*>(item.get());
    if (!check) return make_error("not a menu item of this backend");
    menu->addAction(check->action);
    // Held here because the child's last handle would delete the action.
    children.push_back(std::move(item));
    return {};
  }
  App*& app_;
  std::string id_;
  QMenu* menu;
  std::vector<std::shared_ptr<CheckMenuItem>> children;
};

struct QtSeparator final : Separator {};

struct QtMenu final : Menu {
  explicit QtMenu(std::vector<MenuEntry> entries) : entries(std::move(entries)) {}
  // Runs before entries is released, so the menu goes first and its actions and submenus after it.
  // A QMenu does not own the actions and menus added to it, so nothing is deleted twice.
  ~QtMenu() override { delete menu; }
  QMenu* menu = new QMenu();
  std::vector<MenuEntry> entries;  // keeps the actions alive as long as the menu
  std::vector<QAction*> actions;   // every item, submenus' included
};

// The id travels as the action's data, and QtTray::build reads it back to fill the MenuEvent. The
// action gets no parent, which leaves the handle as its only owner.
QAction* make_action(const std::string& id, const std::string& text, bool enabled) {
  auto* action = new QAction(QString::fromStdString(text));
  action->setData(QString::fromStdString(id));
  action->setEnabled(enabled);
  return action;
}

}  // namespace

Result<std::shared_ptr<MenuItem>> QtMenus::item(std::string id, std::string text, bool enabled) {
  auto* action = make_action(id, text, enabled);
  return std::shared_ptr<MenuItem>(std::make_shared<QtItem>(app_, std::move(id), action));
}

Result<std::shared_ptr<CheckMenuItem>> QtMenus::check_item(std::string id, std::string text, bool enabled,
                                                           bool checked) {
  auto* action = make_action(id, text, enabled);
  action->setCheckable(true);
  action->setChecked(checked);
  return std::shared_ptr<CheckMenuItem>(std::make_shared<QtCheck>(app_, std::move(id), action));
}

// Takes no id from the caller but counts its own: submenu-1, submenu-2 and so on.
Result<std::shared_ptr<Submenu>> QtMenus::submenu(std::string text, bool enabled) {
  auto* menu = new QMenu(QString::fromStdString(text));
  menu->setEnabled(enabled);
  return std::shared_ptr<Submenu>(
      std::make_shared<QtSubmenu>(app_, "submenu-" + std::to_string(next_submenu_++), menu));
}

Result<std::shared_ptr<Separator>> QtMenus::separator() {
  return std::shared_ptr<Separator>(std::make_shared<QtSeparator>());
}

// Entries must be non-null handles made by this backend, as the casts below rely on it. An item
// followed by a submenu with two check items gives two entries in the menu but three in actions,
// since the submenu itself reports nothing.
Result<std::shared_ptr<Menu>> QtMenus::menu(std::vector<MenuEntry> entries) {
  auto menu = std::make_shared<QtMenu>(entries);
  for (const auto& entry : entries) {
    if (auto* item = std::get_if<std::shared_ptr<MenuItem>>(&entry)) {
      menu->menu->addAction(static_cast<QtItem&>(**item).action);
      menu->actions.push_back(static_cast<QtItem&>(**item).action);
    } else if (auto* check = std::get_if<std::shared_ptr<CheckMenuItem>>(&entry)) {
      menu->menu->addAction(static_cast<QtCheck&>(**check).action);
      menu->actions.push_back(static_cast<QtCheck&>(**check).action);
    } else if (auto* sub = std::get_if<std::shared_ptr<Submenu>>(&entry)) {
      auto& submenu = static_cast<QtSubmenu&>(**sub);
      menu->menu->addMenu(submenu.menu);
      for (const auto& child : submenu.children) menu->actions.push_back(static_cast<QtCheck&>(*child).action);
    } else {
      menu->menu->addSeparator();
    }
  }
  return std::shared_ptr<Menu>(menu);
}

QtTray::~QtTray() = default;

bool QtTray::host_available() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

Status QtTray::build(TrayIconSpec spec) {
  auto* menu = dynamic_cast<QtMenu*>(spec.menu.get());
  // A spec without a menu is fine and gives a bare icon; only a menu of another kind is refused.
  if (spec.menu && !menu) return make_error("not a menu of this backend");
  // The image borrows the pixels in spec, hence the copy() below. Rows are packed at 4 bytes a
  // pixel, so an icon 32 wide has a stride of 128. A width or height of zero makes the image null.
  QImage image(spec.icon.rgba.data(), static_cast<int>(spec.icon.width), static_cast<int>(spec.icon.height),
               static_cast<int>(spec.icon.width * 4), QImage::Format_RGBA8888);
  if (image.isNull()) return make_error("the tray icon image is empty");
  auto icon = std::make_unique<QSystemTrayIcon>(QIcon(QPixmap::fromImage(image.copy())));
  icon->setToolTip(QString::fromStdString(spec.tooltip));
  if (menu) {
    icon->setContextMenu(menu->menu);
    // Each action on its own: over D-Bus a submenu's choice never reaches its
    // parent menu's signal, while a widget menu would report it twice.
    for (QAction* action : menu->actions) {
      QObject::connect(action, &QAction::triggered, [this, action, handler = spec.on_menu_event] {
        // app_ is read at the time of the click, and a choice made while it is null is dropped.
        if (handler && app_) handler(*app_, MenuEvent{action->data().toString().toStdString()});
      });
    }
  }
  // Qt reports a completed left click as Trigger; the release is what counts.
  QObject::connect(icon.get(), &QSystemTrayIcon::activated,
                   [this, handler = spec.on_icon_event](QSystemTrayIcon::ActivationReason reason) {
                     if (!handler || !app_) return;
                     TrayIconEvent event;
                     switch (reason) {
                       case QSystemTrayIcon::Trigger:
                         event = {TrayIconEvent::Kind::Click, TrayIconEvent::Button::Left,
                                  TrayIconEvent::ButtonState::Released};
                         break;
                       case QSystemTrayIcon::DoubleClick:
                         event = {TrayIconEvent::Kind::DoubleClick, TrayIconEvent::Button::Left,
                                  TrayIconEvent::ButtonState::Released};
                         break;
                       case QSystemTrayIcon::MiddleClick:
                         event = {TrayIconEvent::Kind::Click, TrayIconEvent::Button::Middle,
                                  TrayIconEvent::ButtonState::Released};
                         break;
                       case QSystemTrayIcon::Context:
                         event = {TrayIconEvent::Kind::Click, TrayIconEvent::Button::Right,
                                  TrayIconEvent::ButtonState::Pressed};
                         break;
                       // A reason with no counterpart here sends no event.
                       default:
                         return;
                     }
                     handler(*app_, event);
                   });
  icon->show();
  icons_.push_back(std::move(icon));
  // The icon does not own its context menu; the stored spec keeps it, and the items in it, alive
  // after the caller lets go.
  specs_.push_back(std::move(spec));
  return {};
}

}  // namespace qv::fw::qt
