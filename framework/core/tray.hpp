// The tray icon service. The framework keeps a built icon alive until the process ends.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "context.hpp"
#include "menu.hpp"
#include "result.hpp"

namespace qv::fw {

class App;

struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  enum class Button { Left, Right, Middle };
  enum class ButtonState { Pressed, Released };
  Kind kind = Kind::Click;
  Button button = Button::Left;
  ButtonState state = ButtonState::Released;
};

struct MenuEvent {
  std::string id;
};

struct TrayIconSpec {
  std::string id;
  RgbaImage icon;
  std::string tooltip;
  std::shared_ptr<Menu> menu;
  bool menu_on_left_click = true;
  std::function<void(App&, const TrayIconEvent&)> on_icon_event;
  std::function<void(App&, const MenuEvent&)> on_menu_event;
};

class TrayService {
 public:
  virtual ~TrayService() = default;
  virtual Status build(TrayIconSpec spec) = 0;
  // Whether a tray host shows the icon; without one, hiding the window would lose it.
  virtual bool host_available() const = 0;
};

}  // namespace qv::fw
