/*
 * Turns shortcut text into a modifier bit set and one canonical key name, and translates that pair
 * into the forms X11 and the desktop portal expect. parse_accelerator does all the checking; the
 * translators take its canonical names as input and do not accept aliases or other letter case.
 * Everything works from constant tables without shared state, so a new key or alias is mainly a
 * table entry.
 */
#include "accelerator.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>
#include <vector>

namespace qv::fw {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is required because std::tolower is undefined for negative values,
  // which a plain char can hold for non-ASCII bytes.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string trim(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// Aliases are rows with the same canonical key. find_named returns the first such row, so all rows
// of one key must agree on keysym and xkb.
struct Named {
  const char* name;     // lower case, as matched
  const char* key;      // canonical
  std::uint32_t keysym;
  const char* xkb;      // xkb keysym name for the portal
};

// Named keys: the ones the page can capture, with the usual aliases.
constexpr std::array<Named, 21> kNamedKeys{{
    {"space", "Space", 0x0020, "space"},
    {"up", "Up", 0xff52, "Up"},
    {"arrowup", "Up", 0xff52, "Up"},
    {"down", "Down", 0xff54, "Down"},
    {"arrowdown", "Down", 0xff54, "Down"},
    {"left", "Left", 0xff51, "Left"},
    {"arrowleft", "Left", 0xff51, "Left"},
    {"right", "Right", 0xff53, "Right"},
    {"arrowright", "Right", 0xff53, "Right"},
    {"escape", "Escape", 0xff1b, "Escape"},
    {"esc", "Escape", 0xff1b, "Escape"},
    {"enter", "Enter", 0xff0d, "Return"},
    {"return", "Enter", 0xff0d, "Return"},
    {"tab", "Tab", 0xff09, "Tab"},
    {"backspace", "Backspace", 0xff08, "BackSpace"},
    {"delete", "Delete", 0xffff, "Delete"},
    {"home", "Home", 0xff50, "Home"},
    {"end", "End", 0xff57, "End"},
    {"pageup", "PageUp", 0xff55, "Prior"},
    {"pagedown", "PageDown", 0xff56, "Next"},
    {"insert", "Insert", 0xff63, "Insert"},
}};

// Matching is by whole name, so the order of rows does not matter. The array size must follow the
// number of rows: an unfilled slot would hold a null name, and comparing a string with that is
// undefined.
constexpr std::array<std::pair<const char*, std::uint8_t>, 13> kModifierNames{{
    {"commandorcontrol", kModControl},
    {"cmdorctrl", kModControl},
    {"commandorctrl", kModControl},
    {"cmdorcontrol", kModControl},
    {"control", kModControl},
    {"ctrl", kModControl},
    {"alt", kModAlt},
    {"option", kModAlt},
    {"shift", kModShift},
    {"super", kModSuper},
    {"meta", kModSuper},
    {"command", kModSuper},
    {"cmd", kModSuper},
}};

// Shared by key_name and x11_keysym, so both accept the same range of function keys.
constexpr int kMaxFunctionKey = 24;

// The canonical key name of one part, or empty when it names no key.
std::string key_name(std::string_view part) {
  const std::string l = lower(part);
  if (l.size() == 1 && l[0] >= 'a' && l[0] <= 'z') return std::string(1, static_cast<char>(l[0] - 'a' + 'A'));
  if (l.size() == 1 && l[0] >= '0' && l[0] <= '9') return l;
  // At most two digits reach std::stoi, so it cannot overflow. "f8" gives "F8", "f25" is out of
  // range, and "f08" fails the leading-zero test and then matches no named key. A lone "f" was
  // already taken as a letter.
  if (l.size() >= 2 && l.size() <= 3 && l[0] == 'f' &&
      std::all_of(l.begin() + 1, l.end(), [](char c) { return c >= '0' && c <= '9'; }) && l[1] != '0') {
    int n = std::stoi(l.substr(1));
    if (n >= 1 && n <= kMaxFunctionKey) return "F" + std::to_string(n);
    return {};
  }
  for (const auto& named : kNamedKeys)
    if (l == named.name) return named.key;
  return {};
}

const Named* find_named(std::string_view key) {
  for (const auto& named : kNamedKeys)
    if (key == named.key) return &named;
  return nullptr;
}

}  // namespace

// Splits at each "+", then reads the parts from left to right. For "shift + alt+v" the bits are 4
// and 2, so modifiers is 6 and the key is "V". A key without modifiers is accepted.
Result<Accelerator> parse_accelerator(std::string_view text) {
  const std::string whole = trim(text);
  if (whole.empty()) return make_error("an empty shortcut names no key");
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t plus = whole.find('+', start);
    // A leading, trailing or doubled "+" leaves an empty part that is refused below, so the plus
    // sign itself cannot be written as a key.
    parts.push_back(trim(std::string_view(whole).substr(start, plus == std::string::npos ? std::string::npos : plus - start)));
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  Accelerator out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part.empty()) return make_error("the shortcut \"" + whole + "\" has an empty part");
    const std::string l = lower(part);
    auto modifier = std::find_if(kModifierNames.begin(), kModifierNames.end(),
                                 [&](const auto& entry) { return l == entry.first; });
    if (modifier != kModifierNames.end()) {
      if (!out.key.empty()) return make_error("the shortcut \"" + whole + "\" has a modifier after its key");
      // Tests the bit and not the spelling, so "Ctrl+Control+V" counts as a repeat too.
      if (out.modifiers & modifier->second)
        return make_error("the shortcut \"" + whole + "\" repeats the modifier " + part);
      out.modifiers |= modifier->second;
      continue;
    }
    std::string key = key_name(part);
    if (key.empty()) return make_error("the shortcut \"" + whole + "\" has an unsupported key " + part);
    if (!out.key.empty()) return make_error("the shortcut \"" + whole + "\" has more than one key");
    out.key = std::move(key);
  }
  if (out.key.empty()) return make_error("the shortcut \"" + whole + "\" has no key besides its modifiers");
  return out;
}

// The fixed order of modifiers makes equal combinations give equal text. The names used are ones
// parse_accelerator knows, so the result parses back to the same value.
std::string Accelerator::canonical() const {
  std::string out;
  if (modifiers & kModControl) out += "CommandOrControl+";
  if (modifiers & kModSuper) out += "Super+";
  if (modifiers & kModAlt) out += "Alt+";
  if (modifiers & kModShift) out += "Shift+";
  return out + key;
}

std::uint32_t x11_keysym(std::string_view key) {
  if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') return static_cast<std::uint32_t>(key[0] - 'A' + 'a');
  if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') return static_cast<std::uint32_t>(key[0]);
  // Takes every longer name that starts with "F" and returns 0 if the rest is not a number, so a
  // named key beginning with "F" would never reach the table lookup below.
  if (key.size() >= 2 && key[0] == 'F') {
    int n = 0;
    for (char c : key.substr(1)) {
      if (c < '0' || c > '9') return 0;
      n = n * 10 + (c - '0');
    }
    // Function keysyms are consecutive from F1 at 0xffbe, so F8 is 0xffbe + 7 = 0xffc5.
    return n >= 1 && n <= kMaxFunctionKey ? 0xffbe + static_cast<std::uint32_t>(n - 1) : 0;
  }
  const Named* named = find_named(key);
  return named ? named->keysym : 0;
}

// The bits of Modifier are laid out differently from X11's, so they are mapped one by one: Alt
// with Shift is 6 in Modifier and 8 + 1 = 9 here.
std::uint16_t x11_modifier_mask(std::uint8_t modifiers) {
  std::uint16_t mask = 0;
  if (modifiers & kModShift) mask |= 1 << 0;    // ShiftMask
  if (modifiers & kModControl) mask |= 1 << 2;  // ControlMask
  if (modifiers & kModAlt) mask |= 1 << 3;      // Mod1Mask
  if (modifiers & kModSuper) mask |= 1 << 6;    // Mod4Mask
  return mask;
}

// The order of modifiers differs from canonical(), so the two texts are not interchangeable.
// "Alt+Shift+V" becomes "ALT+SHIFT+v", and PageUp and Enter take their xkb names "Prior" and
// "Return".
std::string portal_trigger(const Accelerator& accelerator) {
  std::string out;
  if (accelerator.modifiers & kModControl) out += "CTRL+";
  if (accelerator.modifiers & kModAlt) out += "ALT+";
  if (accelerator.modifiers & kModShift) out += "SHIFT+";
  if (accelerator.modifiers & kModSuper) out += "LOGO+";
  const std::string& key = accelerator.key;
  if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') return out + static_cast<char>(key[0] - 'A' + 'a');
  if (const Named* named = find_named(key)) return out + named->xkb;
  return out + key;  // digits and F-keys are their own xkb names
}

}  // namespace qv::fw
