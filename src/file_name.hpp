// Turns an attachment's name into a safe suggestion for the save dialog.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qv::shell {

inline constexpr const char* kFallbackFileName = "quorvel-ek";

// Never empty, and a plain name: no folder separator, no leading dot or tilde.
// Works on code points; invalid UTF-8 bytes count as U+FFFD. Format characters
// (zero-width, direction marks, tags) are dropped, so a name shows what it is.
// At most 255 bytes of UTF-8, what the file system takes: a longer name is cut
// at a character boundary before its extension.
std::string sanitize_file_name(std::string_view name);

// Appends the kept and replaced characters of `name` to `out`.
void sanitize_file_name_chars(std::u32string_view name, std::u32string& out);
std::u32string_view file_name_trim_start(std::u32string_view name);
std::u32string_view file_name_trim_end(std::u32string_view name);

// A path as text for the page; bytes that are not UTF-8 become U+FFFD.
std::string path_to_string(const std::filesystem::path& path);

}  // namespace qv::shell
