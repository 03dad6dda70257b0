// Placing a verified update package: what kind of package it is, the Windows
// installer command lines (pure, so they are tested here too), and on Linux the
// atomic replacement of the running executable.
#pragma once

#include <chrono>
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
// and an executable: fixed-address, or position-independent with a program
// interpreter. A shared object is no program, however it is signed.
bool elf_runs_like(std::span<const std::uint8_t> package, std::span<const std::uint8_t> running);
// The same, against the running program itself.
bool runs_on_this_machine(std::span<const std::uint8_t> package);

// The argument that makes the program print its version and end at once,
// before any window or engine exists.
inline constexpr const char* kVersionProbe = "--version";
inline constexpr std::chrono::seconds kProbeLimit{10};
bool is_version_probe(const std::vector<std::string>& argv);
struct ProbeOutcome {
  fw::Status status;
  // The package itself is at fault (it crashed, failed, hung, reported
  // another version or is no program the system starts): it is remembered as
  // failed. A file still busy or a system out of processes may pass another time.
  bool lasting = false;
  explicit operator bool() const { return status.ok(); }
  const fw::Error& error() const { return status.error(); }
};
// Runs `program --version` on its own and succeeds only when it ends with
// exit code 0 within `limit` and printed exactly `version`: a package that
// crashes, hangs or is another release never replaces the program.
ProbeOutcome probe_program(const std::filesystem::path& program, std::string_view version,
                           std::chrono::milliseconds limit = kProbeLimit);
// Whether a program that could not be started (`error` from the start) can
// never be: the system does not know its format. Others (a file still open
// for writing, no memory or processes left) may pass another time.
bool start_error_is_lasting(int error);

// Writes the package beside `executable` (the link's target), with its mode,
// under a temporary name, so it can be probed before it takes the place.
// Fails with kNoSpaceCause when the disk is full.
fw::Result<std::filesystem::path> stage_package(const std::filesystem::path& executable,
                                                std::span<const std::uint8_t> package);
// Renames the staged program over `executable`, so the old one stays whole
// until the new one is complete. The old program is kept beside it
// (previous_executable) until the new one is healthy.
fw::Status replace_executable(const std::filesystem::path& executable, const std::filesystem::path& staged);
std::filesystem::path previous_executable(const std::filesystem::path& executable);
// Puts the kept program back in place: the new one could not be started.
fw::Status restore_previous_executable(const std::filesystem::path& executable);
// The new program is healthy: the kept one is no longer needed.
void discard_previous_executable(const std::filesystem::path& executable);

// The hand-over after a replacement: the old process starts the new program
// with one end of a local socket pair named in this variable, and the new one
// says there how far it got. The old process keeps the program it replaced
// until the last word, and puts it back when the new one dies or falls silent
// before: a crash while the engine starts or the page first paints is caught
// too, not only one before the window shows.
inline constexpr const char* kStartedChannelVariable = "QUORVEL_STARTED_FD";
// Its window and event loop run; older builds stop watching at this word.
inline constexpr char kStartedWord = '1';
// Its page has painted its first screen (loaded, in a window started hidden).
inline constexpr char kPaintedWord = 'P';
// And it has stayed up kHealthyDelay since: the hand-over is over.
inline constexpr char kHealthyWord = 'H';
inline constexpr std::chrono::seconds kHealthyDelay{5};
// Takes the channel out of the environment (the engine's helper processes
// must not inherit it); only a socket is taken. Whether one was.
bool take_started_channel();
// Whether a channel was taken and is still open.
bool has_started_channel();
// Say one word on the channel taken; false without one, or when the watcher
// is gone. Safe from any thread.
bool announce_started();
bool announce_painted();
enum class HealthyHeard { NoChannel, Heard, WatcherGone };
// Says the last word and closes the channel.
HealthyHeard announce_healthy();
// The program will not become healthy (its page died): nothing more is said,
// the channel stays open until the process ends. Whether a hand-over was
// still watching, i.e. the last word had not been said.
bool forgo_health();

// Staged copies an install left beside the program when it was cut short
// (".quorvel-" and six letters or digits, in the program's own folder). Never
// the program itself, its kept predecessor or the updater's record.
std::vector<std::filesystem::path> stale_staged_copies(const std::filesystem::path& executable);
// Removes them; how many were removed.
std::size_t remove_stale_staged_copies(const std::filesystem::path& executable);

// The cause of a failure to place the new program for want of space, so the
// page can say so.
inline constexpr const char* kNoSpaceCause = "there is not enough space beside the program for the new one";
inline bool is_no_space(const fw::Error& error) { return error.message == kNoSpaceCause; }

// One release as the updater remembers it.
struct InstalledRelease {
  std::string version;    // as the manifest gave it, build metadata included
  std::string signature;  // the manifest's signature text for the package
  std::string sha256;     // lower-case hex digest of the package
  std::string blake2b;    // hex BLAKE2b-512 of the package; empty in older records
};

// What the updater keeps beside the executable. The last install's fields stay
// at the top level, as older builds wrote and read them; the rest are added.
struct UpdaterRecord {
  // What the last install put in place. A package that does not report the
  // version its manifest gave would otherwise look newer to the program it
  // became, and be installed on every start.
  std::optional<InstalledRelease> installed;
  // What `installed` was before the last replacement, for putting it back.
  std::optional<InstalledRelease> before;
  // The last release that could not be installed: it is not tried again
  // while the same package is offered.
  std::optional<InstalledRelease> failed;
};

std::filesystem::path installed_release_record(const std::filesystem::path& executable);
// Parts that cannot be read are absent.
UpdaterRecord read_updater_record(const std::filesystem::path& executable);
fw::Status write_updater_record(const std::filesystem::path& executable, const UpdaterRecord& record);
// The new release is in place; what was installed before is kept as `before`.
fw::Status record_installed_release(const std::filesystem::path& executable, const InstalledRelease& release);
// `release` could not be installed; with `rolled_back` it had replaced the
// program, which is now the one from before again.
fw::Status record_failed_release(const std::filesystem::path& executable, const InstalledRelease& release,
                                 bool rolled_back);
// Nothing when there is no record or it cannot be read.
std::optional<InstalledRelease> read_installed_release(const std::filesystem::path& executable);
// Whether `executable` still is the package the record names: a program put
// there some other way is free to update again.
bool runs_installed_package(const std::filesystem::path& executable, const InstalledRelease& release);
std::string sha256_hex(std::span<const std::uint8_t> bytes);
InstalledRelease describe_package(std::string version, std::string signature, std::span<const std::uint8_t> package);

}  // namespace qv::shell
