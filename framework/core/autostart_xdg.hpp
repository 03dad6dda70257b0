// Start at sign-in on Linux desktops: a desktop entry in the user's XDG
// autostart folder, $XDG_CONFIG_HOME/autostart/<identifier>.desktop
// ($HOME/.config when XDG_CONFIG_HOME is unset).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "autostart_service.hpp"

namespace qv::fw {

// One argument of an Exec line, quoted by the desktop-entry rules when it holds a
// reserved character (or always, for the program path).
std::string quote_exec_argument(std::string_view arg, bool always = false);
// The Exec value as written in the file: quoted arguments, "%" doubled, then
// the string escapes of the format ("\\" for a backslash, "\n" for a newline).
std::string desktop_entry_exec(const std::filesystem::path& program, const std::vector<std::string>& args);
std::string desktop_entry_text(const AutostartEntry& entry);
// Whether an entry's text leaves it enabled: not Hidden and not switched off by
// the session's own setting.
bool desktop_entry_enabled(std::string_view text);

class XdgAutostart final : public AutostartService {
 public:
  using Env = std::function<std::optional<std::string>(const char* name)>;
  // `env` reads the environment; the default reads the process's.
  explicit XdgAutostart(Env env = {});

  Result<std::filesystem::path> entry_path(const AutostartEntry& entry) const;
  Result<bool> is_enabled(const AutostartEntry& entry) override;
  Status enable(const AutostartEntry& entry) override;
  Status disable(const AutostartEntry& entry) override;

 private:
  Env env_;
};

}  // namespace qv::fw
