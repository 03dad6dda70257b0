/*
 * Turns a downloaded Windows package into a file on disk and the command line that installs it.
 * The package's detected kind decides how it is placed: an archive is unpacked, an .exe or .msi is
 * written as it is. The resulting file's extension then picks one of two command builders, which
 * share the mode flags and the relaunch arguments but quote the latter differently. Nothing is
 * started here; the caller gets the program and its parameters.
 */
#include "updater_windows_installer.hpp"

#include <fstream>

#include "framework/core/windows_command_line.hpp"
#include "src/updater_package_kind.hpp"
#include "src/updater_relaunch.hpp"
#include "src/updater_zip.hpp"

namespace qv::shell {

namespace {

// The stream is checked only after close, because buffered bytes may fail to reach a full disk
// until then. An earlier failure stays set in the stream, so this one test covers opening and
// writing too.
fw::Status write_whole(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return fw::Error{"the installer could not be written"};
  return {};
}

}  // namespace

std::vector<std::string> installer_flags(std::string_view mode, bool windows_installer) {
  // In the pairs below the first list is for msiexec and the second for the .exe installer.
  if (mode == "quiet") return windows_installer ? std::vector<std::string>{"/quiet"} : std::vector<std::string>{"/S", "/R"};
  if (mode == "basicUi") return windows_installer ? std::vector<std::string>{"/qb+"} : std::vector<std::string>{};
  return windows_installer ? std::vector<std::string>{"/passive"} : std::vector<std::string>{"/P", "/R"};
}

// The result sits inside the quoted LAUNCHAPPARGS value, where a doubled quote stands for one. So
// a b becomes ""a b"", a quote inside becomes four, and an empty argument becomes two doubled
// quotes.
std::string escape_msi_argument(std::string_view a) {
  if (a.empty()) return "\"\"\"\"";
  if (a.find_first_of(" \"") == std::string_view::npos) return std::string(a);
  auto enclose = [](std::string_view part) {
    std::string out = "\"\"";
    for (char c : part) out += c == '"' ? std::string("\"\"\"\"") : std::string(1, c);
    return out + "\"\"";
  };
  // For an option with a value only the value is enclosed: --name=x y becomes --name=""x y"".
  // Without the leading dash the whole argument is enclosed.
  auto eq = a.find('=');
  if (a.front() == '-' && eq != std::string_view::npos) return std::string(a.substr(0, eq + 1)) + enclose(a.substr(eq + 1));
  return enclose(a);
}

namespace {
std::string join_quoted(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : " ") + fw::windows_quote_argument(p);
  return out;
}
}  // namespace

InstallerCommand executable_installer_command(const std::string& installer, std::string_view install_mode,
                                              const std::vector<std::string>& program_arguments) {
  std::vector<std::string> parts = installer_flags(install_mode, false);
  parts.push_back("/UPDATE");
  // The program's own arguments follow /ARGS, so installer flags have to be added before it.
  parts.push_back("/ARGS");
  for (auto& a : relaunch_arguments(program_arguments)) parts.push_back(a);
  return {installer, join_quoted(parts)};
}

InstallerCommand msi_installer_command(const std::string& package, std::string_view install_mode,
                                       const std::vector<std::string>& program_arguments,
                                       std::optional<std::string> system_root) {
  // With a system root such as C:\Windows the full path is used, so msiexec is not looked up by
  // name.
  const std::string program = system_root ? *system_root + "\\System32\\msiexec.exe" : "msiexec.exe";
  std::vector<std::string> parts = {"/i", package};
  for (auto& f : installer_flags(install_mode, true)) parts.push_back(f);
  parts.push_back("/promptrestart");
  parts.push_back("AUTOLAUNCHAPP=True");
  std::string launch;
  // With relaunch arguments --a and b c the property reads LAUNCHAPPARGS="--a ""b c""".
  for (const auto& a : relaunch_arguments(program_arguments)) launch += (launch.empty() ? "" : " ") + escape_msi_argument(a);
  // The property is one element whose quotes are msiexec's own syntax.
  return {program, join_quoted(parts) + " LAUNCHAPPARGS=\"" + launch + "\""};
}

fw::Result<InstallerCommand> prepare_windows_installer(std::span<const std::uint8_t> package,
                                                       const std::filesystem::path& folder,
                                                       std::string_view install_mode,
                                                       const std::vector<std::string>& program_arguments,
                                                       std::optional<std::string> system_root) {
  std::filesystem::path installer;
  switch (detect_package_kind(package)) {
    case PackageKind::Zip: {
      auto unpacked = unpack_installer_zip(package, folder);
      if (!unpacked) return unpacked.error();
      installer = unpacked.value();
      break;
    }
    case PackageKind::WindowsExecutable:
      installer = folder / "quorvel-update.exe";
      if (auto w = write_whole(installer, package); !w) return w.error();
      break;
    case PackageKind::WindowsInstaller:
      installer = folder / "quorvel-update.msi";
      if (auto w = write_whole(installer, package); !w) return w.error();
      break;
    default:
      return fw::Error{"the package is no Windows installer"};
  }
  // Decided by the file and not the package kind, because an archive may have held either sort of
  // installer.
  if (installer.extension() == ".msi")
    return msi_installer_command(installer.string(), install_mode, program_arguments, std::move(system_root));
  return executable_installer_command(installer.string(), install_mode, program_arguments);
}

}  // namespace qv::shell
