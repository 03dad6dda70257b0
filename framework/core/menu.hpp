// The menu service: items, check items, submenus and separators with stable
// handles, so the shell can change flags and texts after the menu is built.
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "result.hpp"

namespace qv::fw {

class MenuItem {
 public:
  virtual ~MenuItem() = default;
  virtual std::string id() const = 0;
  virtual Status set_enabled(bool enabled) = 0;
  virtual Status set_text(std::string text) = 0;
};

// Not derived from MenuItem, so the two stay distinct alternatives in MenuEntry and a function
// taking one does not accept the other.
class CheckMenuItem {
 public:
  virtual ~CheckMenuItem() = default;
  virtual std::string id() const = 0;
  virtual Status set_enabled(bool enabled) = 0;
  virtual Status set_text(std::string text) = 0;
  virtual Status set_checked(bool checked) = 0;
  // A Result, because reading the state can fail just as changing it can.
  virtual Result<bool> is_checked() const = 0;
};

class Submenu {
 public:
  virtual ~Submenu() = default;
  virtual std::string id() const = 0;
  virtual Status set_enabled(bool enabled) = 0;
  virtual Status set_text(std::string text) = 0;
  // Accepts check items only; a plain item, separator or nested submenu does not convert to this
  // parameter.
  virtual Status append(std::shared_ptr<CheckMenuItem> item) = 0;
};

class Separator {
 public:
  virtual ~Separator() = default;
};

using MenuEntry = std::variant<std::shared_ptr<MenuItem>, std::shared_ptr<CheckMenuItem>,
                               std::shared_ptr<Submenu>, std::shared_ptr<Separator>>;

// An opaque handle: it offers no way to add or remove entries, so later changes go through the
// handles of the items themselves.
class Menu {
 public:
  virtual ~Menu() = default;
};

class MenuService {
 public:
  virtual ~MenuService() = default;
  virtual Result<std::shared_ptr<MenuItem>> item(std::string id, std::string text, bool enabled) = 0;
  virtual Result<std::shared_ptr<CheckMenuItem>> check_item(std::string id, std::string text, bool enabled,
                                                            bool checked) = 0;
  // Takes no id, unlike item and check_item, and no entries either; those are added through
  // Submenu::append.
  virtual Result<std::shared_ptr<Submenu>> submenu(std::string text, bool enabled) = 0;
  virtual Result<std::shared_ptr<Separator>> separator() = 0;
  // The entries are shared pointers, so a caller can keep its own copies to change flags and texts
  // later.
  virtual Result<std::shared_ptr<Menu>> menu(std::vector<MenuEntry> entries) = 0;
};

}  // namespace qv::fw
