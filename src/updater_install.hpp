// Placing a verified update package: what kind of package it is, the Windows
// installer command lines (pure, so they are tested here too), and on Linux the
// atomic replacement of the running executable.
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

enum class PackageKind { None, Zip, WindowsExecutable, WindowsInstaller, LinuxExecutable };

PackageKind detect_package_kind(std::span<const std::uint8_t> bytes);

// Flags by the configured installMode; an unknown or missing mode is "passive".
std::vector<std::string> installer_flags(std::string_view install_mode, bool windows_installer);

// One argument quoted so CommandLineToArgvW reads it back as itself: a running
// program's argument can never add a switch of its own.
std::string quote_windows_argument(std::string_view argument);
// The value text of LAUNCHAPPARGS for one argument.
std::string escape_msi_argument(std::string_view argument);

// What the installer passes on to the relaunched program: only --hidden, when
// the program was started with it. A one-time link must not be replayed.
std::vector<std::string> relaunch_arguments(const std::vector<std::string>& program_arguments);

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

// Whether `package` is an ELF program this machine can start: the same class,
// byte order and machine as `running` (the running program's own first bytes),
// and an executable or position-independent executable.
bool elf_runs_like(std::span<const std::uint8_t> package, std::span<const std::uint8_t> running);
// The same, against the running program itself.
bool runs_on_this_machine(std::span<const std::uint8_t> package);

// Writes the package beside `executable` and renames it over it, so the old
// program stays whole until the new one is complete. The old program is kept
// beside it (previous_executable) until the new one has started.
fw::Status replace_executable(const std::filesystem::path& executable, std::span<const std::uint8_t> package);
std::filesystem::path previous_executable(const std::filesystem::path& executable);
// Puts the kept program back in place: the new one could not be started.
fw::Status restore_previous_executable(const std::filesystem::path& executable);
// The new program runs: the kept one is no longer needed.
void discard_previous_executable(const std::filesystem::path& executable);

// What the last install put in place, kept beside the executable. A package
// that does not report the version its manifest gave would otherwise look
// newer to the program it became, and be installed on every start.
struct InstalledRelease {
  std::string version;    // as the manifest gave it, build metadata included
  std::string signature;  // the manifest's signature text for the package
  std::string sha256;     // lower-case hex digest of the package
};

std::filesystem::path installed_release_record(const std::filesystem::path& executable);
fw::Status record_installed_release(const std::filesystem::path& executable, const InstalledRelease& release);
// Nothing when there is no record or it cannot be read.
std::optional<InstalledRelease> read_installed_release(const std::filesystem::path& executable);
// Whether `executable` still is the package the record names: a program put
// there some other way is free to update again.
bool runs_installed_package(const std::filesystem::path& executable, const InstalledRelease& release);
std::string sha256_hex(std::span<const std::uint8_t> bytes);

}  // namespace qv::shell
