// Accelerator texts of the global-shortcut facility: modifiers, then one key,
// joined by "+", as in "Alt+Shift+V" or "CommandOrControl+F8". Parsing is pure
// so every platform half shares one grammar and one canonical form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "result.hpp"

namespace qv::fw {

enum Modifier : std::uint8_t {
  kModControl = 1 << 0,  // "CommandOrControl", "Control", "Ctrl", ...
  kModAlt = 1 << 1,
  kModShift = 1 << 2,
  kModSuper = 1 << 3,    // "Super", "Meta", "Command": the logo key on Linux
};

struct Accelerator {
  std::uint8_t modifiers = 0;
  std::string key;  // canonical key name: "A".."Z", "0".."9", "F1".."F24", "Space", "Up", ...

  // One spelling per combination, so "shift+alt+v" and "Alt+Shift+V" are the same shortcut.
  std::string canonical() const;
  bool operator==(const Accelerator&) const = default;
};

// Modifier and key names are matched without regard to case. Refused: an empty
// text or part, a repeated modifier, no key, more than one key, an unknown name.
Result<Accelerator> parse_accelerator(std::string_view text);

// X11 keysym of a canonical key name (letters as their lower-case keysym); 0 for none.
std::uint32_t x11_keysym(std::string_view key);

// X11 modifier mask of the modifiers: Control, Mod1 (Alt), Shift, Mod4 (Super).
std::uint16_t x11_modifier_mask(std::uint8_t modifiers);

// Key name and modifiers in the form of the desktop portal's preferred trigger
// ("CTRL+ALT+SHIFT+v", "LOGO+F8"): xkb keysym names.
std::string portal_trigger(const Accelerator& accelerator);

}  // namespace qv::fw
