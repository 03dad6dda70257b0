// Accelerator texts: grammar, canonical form, and the X11 and portal forms.
#include <gtest/gtest.h>
#include <X11/X.h>
#include <X11/keysym.h>

#include "framework/core/accelerator.hpp"

namespace qv::fw {
namespace {

// Feeds accelerator texts to parse_accelerator and follows the result into its three outputs: the
// canonical text, the X11 keysym with its modifier mask, and the trigger string for the portal.
// The tests share no state. The X11 and portal tests dereference the parse result directly, so
// they depend on the texts they use being valid.
TEST(AcceleratorTest, ParsesToCanonicalForms) {
  // Case and surrounding spaces are ignored, and aliases collapse into one name. Modifiers come
  // out in a fixed order whatever order was typed, so "shift+alt+v" becomes "Alt+Shift+V".
  const std::pair<const char*, const char*> cases[] = {
      {"Alt+Shift+V", "Alt+Shift+V"},
      {"shift+alt+v", "Alt+Shift+V"},
      {" Alt + Shift + V ", "Alt+Shift+V"},
      {"CommandOrControl+Alt+Shift+F8", "CommandOrControl+Alt+Shift+F8"},
      {"CmdOrCtrl+K", "CommandOrControl+K"},
      {"Control+K", "CommandOrControl+K"},
      {"Ctrl+5", "CommandOrControl+5"},
      {"Super+Space", "Super+Space"},
      {"Meta+space", "Super+Space"},
      {"F8", "F8"},
      {"f12", "F12"},
      {"F24", "F24"},
      {"Shift+Escape", "Shift+Escape"},
      {"Alt+Esc", "Alt+Escape"},
      {"Alt+Return", "Alt+Enter"},
      {"Alt+ArrowUp", "Alt+Up"},
      {"Alt+PageDown", "Alt+PageDown"},
      {"Alt+Backspace", "Alt+Backspace"},
      {"0", "0"},
  };
  for (const auto& [text, canonical] : cases) {
    auto parsed = parse_accelerator(text);
    ASSERT_TRUE(parsed.ok()) << text << ": " << parsed.error().message;
    EXPECT_EQ(parsed->canonical(), canonical) << text;
  }
}

TEST(AcceleratorTest, RefusesWhatNamesNoSingleKnownKey) {
  // A repeated modifier is refused even under two names, as in "Ctrl+Control+V", and so is a
  // modifier after the key. Function keys run from F1 to F24 without leading zeros.
  for (const char* text : {"", "  ", "Alt+", "+V", "Alt++V", "Alt+Shift", "Alt+Alt+V", "Ctrl+Control+V", "V+Alt",
                           "A+B", "Alt+F0", "Alt+F25", "Alt+F99", "Alt+F08", "Alt+é", "Alt+;", "Hyper+V", "Alt+VV",
                           "Alt+MediaPlayPause"}) {
    auto parsed = parse_accelerator(text);
    EXPECT_FALSE(parsed.ok()) << '"' << text << '"';
    if (!parsed.ok()) {
      EXPECT_FALSE(parsed.error().message.empty());
    }
  }
}

TEST(AcceleratorTest, X11KeysymsAndModifiers) {
  // Letters map to the lowercase keysym, so "V" gives XK_v. Shift is carried by the modifier mask
  // instead.
  const std::pair<const char*, unsigned> keys[] = {
      {"A", XK_a},        {"V", XK_v},          {"Z", XK_z},         {"0", XK_0},         {"9", XK_9},
      {"F1", XK_F1},      {"F8", XK_F8},        {"F24", XK_F24},     {"Space", XK_space}, {"Up", XK_Up},
      {"Down", XK_Down},  {"Left", XK_Left},    {"Right", XK_Right}, {"Escape", XK_Escape}, {"Enter", XK_Return},
      {"Tab", XK_Tab},    {"Backspace", XK_BackSpace}, {"Delete", XK_Delete}, {"Home", XK_Home}, {"End", XK_End},
      {"PageUp", XK_Prior}, {"PageDown", XK_Next}, {"Insert", XK_Insert},
  };
  for (const auto& [key, keysym] : keys) EXPECT_EQ(x11_keysym(key), keysym) << key;
  // Zero is the answer for a name without a keysym, and F25 is just past the last function key
  // accepted.
  EXPECT_EQ(x11_keysym("F25"), 0u);
  EXPECT_EQ(x11_keysym("Nothing"), 0u);

  // The mask is the OR of one bit per modifier, here 8 | 1 = 9, and 0 when there is none.
  EXPECT_EQ(x11_modifier_mask(parse_accelerator("Alt+Shift+V")->modifiers), Mod1Mask | ShiftMask);
  EXPECT_EQ(x11_modifier_mask(parse_accelerator("CommandOrControl+Super+V")->modifiers), ControlMask | Mod4Mask);
  EXPECT_EQ(x11_modifier_mask(parse_accelerator("F8")->modifiers), 0);
}

TEST(AcceleratorTest, PortalTriggers) {
  // The portal form uses uppercase modifier names and X keysym names for keys, hence the lowercase
  // "v" and "Prior" for PageUp.
  EXPECT_EQ(portal_trigger(*parse_accelerator("Alt+Shift+V")), "ALT+SHIFT+v");
  EXPECT_EQ(portal_trigger(*parse_accelerator("CommandOrControl+PageUp")), "CTRL+Prior");
  EXPECT_EQ(portal_trigger(*parse_accelerator("Super+F8")), "LOGO+F8");
  EXPECT_EQ(portal_trigger(*parse_accelerator("Space")), "space");
}

}  // namespace
}  // namespace qv::fw
