// The Windows install step: the installer's command lines by install mode,
// and placing the package as its kind says. Built and tested on every
// platform; only a Windows backend starts the installer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/result.hpp"

namespace qv::shell {

// Flags by the configured installMode; an unknown or missing mode is "passive".
std::vector<std::string> installer_flags(std::string_view install_mode, bool windows_installer);

// The value text of LAUNCHAPPARGS for one argument.
std::string escape_msi_argument(std::string_view argument);

struct InstallerCommand {
  std::string program;
  std::string parameters;
};

InstallerCommand executable_installer_command(const std::string& installer, std::string_view install_mode,
                                              const std::vector<std::string>& program_arguments);
InstallerCommand msi_installer_command(const std::string& package, std::string_view install_mode,
                                       const std::vector<std::string>& program_arguments,
                                       std::optional<std::string> system_root);

// The Windows install step short of starting the installer: the package is
// placed in `folder` (a new private folder) as the kind table says, a ZIP
// archive unpacked there, and the command to start built. Fails for a package
// that is no Windows installer, a ZIP without one, or a ZIP entry that would
// land outside the folder.
fw::Result<InstallerCommand> prepare_windows_installer(std::span<const std::uint8_t> package,
                                                       const std::filesystem::path& folder,
                                                       std::string_view install_mode,
                                                       const std::vector<std::string>& program_arguments,
                                                       std::optional<std::string> system_root);

}  // namespace qv::shell
