/*
 * Builds a multipart/form-data body as a list of pieces: text fields first, then the file, then
 * the closing boundary, whatever the order of the add calls. Adding a part checks its names and
 * renders its head at once; body() only gathers views of what the form already holds. The form
 * must therefore outlive the returned body and stay unchanged while it is in use.
 */
#include "multipart.hpp"

#include "src/web_url.hpp"

#include <cinttypes>
#include <cstdio>
#include <random>

namespace qv::shell {

namespace {

bool is_token_char(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+': case '-': case '.':
    case '^': case '_': case '`': case '|': case '~':
      return true;
    default:
      return false;
  }
}

// Returns the index just past the run of token characters at `i`; a result equal to `i` means an
// empty token, which the callers treat as an error.
std::size_t token(std::string_view s, std::size_t i) {
  while (i < s.size() && is_token_char(static_cast<unsigned char>(s[i]))) ++i;
  return i;
}

std::size_t spaces(std::string_view s, std::size_t i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return i;
}

bool has_line_break(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// A name in the plain quoted form, or percent-encoded in the name*= form when
// it holds characters the quoted form cannot carry.
std::string name_parameter(const std::string& name) {
  auto special = [](unsigned char c) {
    return c < 0x20 || c == 0x7F || c == ' ' || c == '"' || c == '#' || c == '%' || c == '/' || c == '<' ||
           c == '>' || c == '?' || c == '`' || c == '{' || c == '}' || c >= 0x80;
  };
  bool plain = true;
  for (unsigned char c : name) plain = plain && !special(c);
  if (plain) return "name=\"" + name + "\"";
  // A name such as `a b` holds a space, so it is written as name*=utf-8''a%20b.
  return "name*=utf-8''" + percent_encode(name, special);
}

std::string quoted_file_name(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    // add_file() has already refused names with CR or LF, so only backslashes and quotes reach
    // this escape: `a"b` becomes "a\"b".
    if (c == '\\' || c == '"' || c == '\r' || c == '\n') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string make_boundary() {
  // Each thread seeds its own engine once and then continues the same sequence, so calls need no
  // lock.
  thread_local std::mt19937_64 engine{[] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }()};
  // Four groups of 16 digits and three dashes make 67 characters, plus the terminating zero.
  char text[68];
  std::snprintf(text, sizeof text, "%016" PRIx64 "-%016" PRIx64 "-%016" PRIx64 "-%016" PRIx64,
                static_cast<std::uint64_t>(engine()), static_cast<std::uint64_t>(engine()),
                static_cast<std::uint64_t>(engine()), static_cast<std::uint64_t>(engine()));
  return text;
}

// For `text/plain; charset=utf-8` the type ends at 4, the subtype at 10, the parameter name runs
// from 12 to 19 and its value from 20 to 25, the end of the text.
bool is_valid_media_type(std::string_view s) {
  std::size_t i = token(s, 0);
  if (i == 0 || i >= s.size() || s[i] != '/') return false;
  std::size_t j = token(s, i + 1);
  if (j == i + 1) return false;
  i = spaces(s, j);
  while (i < s.size()) {
    if (s[i] != ';') return false;
    i = spaces(s, i + 1);
    if (i == s.size()) return true;  // a trailing ';' is tolerated
    j = token(s, i);
    if (j == i || j >= s.size() || s[j] != '=') return false;
    i = j + 1;
    if (i < s.size() && s[i] == '"') {
      ++i;
      for (;; ++i) {
        if (i >= s.size()) return false;
        auto c = static_cast<unsigned char>(s[i]);
        if (c == '"') break;
        // The character after a backslash is taken literally, so an escaped quote does not end the
        // string, but it must still pass the control-character test below.
        if (c == '\\') {
          if (++i >= s.size()) return false;
          c = static_cast<unsigned char>(s[i]);
        }
        if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
      }
      ++i;
    } else {
      j = token(s, i);
      if (j == i) return false;
      i = j;
    }
    i = spaces(s, i);
  }
  return true;
}

std::string MultipartForm::part_head(const std::string& name, const std::string* file_name,
                                     const std::string* media_type) const {
  std::string head = "--" + boundary_ + "\r\nContent-Disposition: form-data; " + name_parameter(name);
  if (file_name) head += "; filename=" + quoted_file_name(*file_name);
  if (media_type) head += "\r\nContent-Type: " + *media_type;
  return head + "\r\n\r\n";
}

bool MultipartForm::add_text(const std::string& name, const std::string& value) {
  if (has_line_break(name)) return false;
  texts_.push_back(part_head(name, nullptr, nullptr) + value + "\r\n");
  return true;
}

bool MultipartForm::add_file(const std::string& name, FilePart file) {
  if (has_line_break(name) || has_line_break(file.file_name)) return false;
  // Both checks come before any change, so a refused file leaves an earlier one in place; an
  // accepted one replaces it.
  if (file.media_type && !is_valid_media_type(*file.media_type)) return false;
  // The head reads the name and type out of `file`, so it must be built before the move.
  file_head_ = part_head(name, &file.file_name, file.media_type ? &*file.media_type : nullptr);
  file_ = std::move(file);
  return true;
}

RequestBody MultipartForm::body() const {
  RequestBody body;
  body.content_type = content_type();
  for (const auto& text : texts_) body.pieces.emplace_back(text);
  if (file_) {
    body.pieces.emplace_back(file_head_);
    body.pieces.emplace_back(reinterpret_cast<const char*>(file_->bytes.data()), file_->bytes.size());
    body.pieces.emplace_back("\r\n", 2);
  }
  body.pieces.emplace_back(tail_);
  return body;
}

}  // namespace qv::shell
