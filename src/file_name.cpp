#include "file_name.hpp"

#include <array>
#include <utility>

namespace qv::shell {

namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Format characters (general category Cf): nothing to see, yet they change how
// a name shows or compares. The embeddings, overrides and isolates reorder it
// ("invoice" U+202E "fdp.exe" reads as "invoiceexe.pdf"); joiners, the word
// joiner, the byte-order mark, soft hyphen, tags and the rest hide inside it.
constexpr std::pair<char32_t, char32_t> kFormatCharacters[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE007F},
};

bool is_invisible_format(char32_t c) {
  for (auto [first, last] : kFormatCharacters)
    if (c >= first && c <= last) return true;
  return false;
}

// Decodes UTF-8; each byte of an invalid sequence becomes U+FFFD.
std::u32string decode(std::string_view text) {
  std::u32string out;
  std::size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = len > 0 && i + len <= text.size();
    for (int k = 1; ok && k < len; ++k) {
      auto c = static_cast<unsigned char>(text[i + k]);
      if ((c >> 6) != 0x2) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (ok) {
      static constexpr std::array<char32_t, 5> min{0, 0, 0x80, 0x800, 0x10000};
      ok = cp >= min[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (!ok) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    out += cp;
    i += len;
  }
  return out;
}

std::string encode(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u32string_view trim_white_space(std::u32string_view s) {
  while (!s.empty() && is_white_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_white_space(s.back())) s.remove_suffix(1);
  return s;
}

// Windows opens a device instead of a file for these stems, whatever the extension.
constexpr std::array<std::string_view, 22> kReservedNames{
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

bool is_reserved(std::u32string_view stem) {
  for (auto name : kReservedNames) {
    if (stem.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      char32_t c = stem[i];
      if (c >= U'a' && c <= U'z') c -= 32;
      same = c == static_cast<char32_t>(name[i]);
    }
    if (same) return true;
  }
  return false;
}

}  // namespace

void sanitize_file_name_chars(std::u32string_view name, std::u32string& out) {
  for (char32_t c : name) {
    if (is_control(c) || is_invisible_format(c)) continue;
    switch (c) {
      case U'<': case U'>': case U':': case U'"': case U'/': case U'\\': case U'|': case U'?': case U'*':
        out += U'_';
        break;
      default:
        out += c;
    }
  }
}

std::u32string_view file_name_trim_start(std::u32string_view name) {
  while (!name.empty() && (is_white_space(name.front()) || name.front() == U'-' || name.front() == U'.'))
    name.remove_prefix(1);
  return name;
}

std::u32string_view file_name_trim_end(std::u32string_view name) {
  while (!name.empty() && (is_white_space(name.back()) || name.back() == U'.')) name.remove_suffix(1);
  return name;
}

// The file system stores at most this many bytes of a name.
constexpr std::size_t kMaxNameBytes = 255;

namespace {

std::size_t utf8_length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// The longest start of `text` whose UTF-8 form fits in `bytes`.
std::u32string_view fitting_start(std::u32string_view text, std::size_t bytes) {
  std::size_t used = 0, count = 0;
  while (count < text.size() && used + utf8_length(text[count]) <= bytes) used += utf8_length(text[count++]);
  return text.substr(0, count);
}

// Shortens a name to kMaxNameBytes at a character boundary, keeping its last
// extension when that leaves some of the stem.
std::string fit_name(std::u32string_view name) {
  std::string whole = encode(name);
  if (whole.size() <= kMaxNameBytes) return whole;
  const auto dot = name.rfind(U'.');
  if (dot != std::u32string_view::npos && dot > 0) {
    const std::string extension = encode(name.substr(dot));
    if (extension.size() < kMaxNameBytes) {
      const auto stem = fitting_start(name.substr(0, dot), kMaxNameBytes - extension.size());
      if (!stem.empty()) return encode(stem) + extension;
    }
  }
  return encode(file_name_trim_end(fitting_start(name, kMaxNameBytes)));
}

}  // namespace

std::string sanitize_file_name(std::string_view name) {
  std::u32string decoded = decode(name);
  std::u32string kept;
  sanitize_file_name_chars(trim_white_space(decoded), kept);
  std::u32string result(file_name_trim_end(file_name_trim_start(kept)));
  if (result.empty()) return kFallbackFileName;
  // A leading tilde names a home folder to the save dialog.
  if (result.front() == U'~') result.front() = U'_';
  std::u32string_view stem = std::u32string_view(result).substr(0, result.find(U'.'));
  if (is_reserved(stem)) result.insert(result.begin(), U'_');
  return fit_name(result);
}

std::string path_to_string(const std::filesystem::path& path) { return encode(decode(path.native())); }

}  // namespace qv::shell
