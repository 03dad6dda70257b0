/*
 * Keeps a program's sign-in entry as a desktop file in the user's autostart folder. Enabling
 * writes the file, disabling removes it, and the query reads its text back, so the file is the
 * only state and changes made to it by a desktop session are seen. All three operations get their
 * location from entry_path and return its error before touching the disk. The text passes through
 * two layers of escaping, first for the Exec argument and then for the file format.
 */
#include "autostart_xdg.hpp"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace qv::fw {

namespace {

// A percent sign is not listed because doubling it is enough: "100%" becomes 100%% without quotes.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

// Backslash escapes of "string" values, applied after the Exec quoting.
std::string escape_string_value(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

// An empty argument is quoted as well, since without the quotes it would vanish from the command
// line.
std::string quote_exec_argument(std::string_view arg, bool always) {
  std::string out;
  for (char c : arg) out += c == '%' ? std::string("%%") : std::string(1, c);
  const bool needs_quotes = always || out.empty() || out.find_first_of(kReserved) != std::string::npos;
  if (!needs_quotes) return out;
  std::string quoted = "\"";
  for (char c : out) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::string desktop_entry_exec(const std::filesystem::path& program, const std::vector<std::string>& args) {
  std::string line = quote_exec_argument(program.string(), true);
  for (const auto& arg : args) line += " " + quote_exec_argument(arg);
  // The order matters: quoting adds backslashes that the file format must escape again. One
  // backslash in an argument becomes two here by quoting and four in the file, and a reader undoes
  // the layers in reverse.
  return escape_string_value(line);
}

std::string desktop_entry_text(const AutostartEntry& entry) {
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Version=1.0\n";
  text += "Name=" + escape_string_value(entry.name) + "\n";
  text += "Exec=" + desktop_entry_exec(entry.program, entry.args) + "\n";
  text += "Terminal=false\n";
  text += "StartupNotify=false\n";
  text += "X-GNOME-Autostart-enabled=true\n";
  return text;
}

// Text is enabled unless a line says otherwise, so a missing key counts as on. Only keys inside
// the main group are considered; the same key under another group header has no effect.
bool desktop_entry_enabled(std::string_view text) {
  std::istringstream lines{std::string(text)};
  std::string line;
  bool in_main_group = false;
  while (std::getline(lines, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    if (!in_main_group) continue;
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = trim(std::string_view(line).substr(0, eq));
    const std::string value = trim(std::string_view(line).substr(eq + 1));
    if (key == "Hidden" && value == "true") return false;
    if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
  }
  return true;
}

XdgAutostart::XdgAutostart(Env env) : env_(std::move(env)) {
  if (!env_)
    env_ = [](const char* name) -> std::optional<std::string> {
      const char* value = std::getenv(name);
      // Constructing a std::string from a null pointer is undefined, so an unset variable becomes
      // nullopt.
      if (!value) return std::nullopt;
      return std::string(value);
    };
}

Result<std::filesystem::path> XdgAutostart::entry_path(const AutostartEntry& entry) const {
  // The identifier becomes a file name: a slash would lead into another folder, and an empty name
  // or a leading dot would give a hidden file.
  if (entry.identifier.empty() || entry.identifier.find('/') != std::string::npos || entry.identifier[0] == '.')
    return make_error("the application identifier cannot name a sign-in entry");
  std::filesystem::path config;
  // Relative values do not count, by the XDG base-directory rules.
  if (auto xdg = env_("XDG_CONFIG_HOME"); xdg && !xdg->empty() && (*xdg)[0] == '/') {
    config = *xdg;
  } else if (auto home = env_("HOME"); home && !home->empty()) {
    config = std::filesystem::path(*home) / ".config";
  } else {
    return make_error("neither XDG_CONFIG_HOME nor HOME is set");
  }
  // The suffix is appended as text, so dots in the identifier survive: "demo.app" gives
  // demo.app.desktop.
  return config / "autostart" / (entry.identifier + ".desktop");
}

Result<bool> XdgAutostart::is_enabled(const AutostartEntry& entry) {
  auto path = entry_path(entry);
  if (!path) return path.error();
  std::ifstream in(path.value(), std::ios::binary);
  // A file that cannot be opened, including one that does not exist, reads as disabled and not as
  // an error.
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  return desktop_entry_enabled(text.str());
}

Status XdgAutostart::enable(const AutostartEntry& entry) {
  auto path = entry_path(entry);
  if (!path) return path.error();
  std::error_code ec;
  std::filesystem::create_directories(path.value().parent_path(), ec);
  if (ec) return make_error("cannot create " + path.value().parent_path().string() + ": " + ec.message());
  // Written beside the entry and renamed over it, so a session never reads half an entry.
  auto temp = path.value();
  // The process id keeps two running copies from writing to the same temporary file.
  temp += ".tmp-" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << desktop_entry_text(entry);
    // Buffered output can fail as late as the flush, so the stream is tested only after it. The
    // enclosing block then closes the file before the rename.
    out.flush();
    if (!out) {
      std::filesystem::remove(temp, ec);
      return make_error("cannot write " + temp.string());
    }
  }
  // Replaces an existing entry whole, so a Hidden or switched-off line in the old file is gone
  // afterwards.
  std::filesystem::rename(temp, path.value(), ec);
  if (ec) {
    // A separate code keeps the rename's own error in ec for the message below.
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return make_error("cannot write " + path.value().string() + ": " + ec.message());
  }
  return {};
}

Status XdgAutostart::disable(const AutostartEntry& entry) {
  auto path = entry_path(entry);
  if (!path) return path.error();
  std::error_code ec;
  // Removing a file that is not there sets no error, so disabling twice succeeds.
  std::filesystem::remove(path.value(), ec);
  if (ec) return make_error("cannot remove " + path.value().string() + ": " + ec.message());
  return {};
}

}  // namespace qv::fw
