/*
 * Turns an update package into an installed program, for Windows or for Linux. For Windows, the
 * package bytes pick a format, the installer is written or unpacked into a folder, and a command
 * line to run it is returned. On Linux, stage_package writes a copy beside the executable,
 * replace_executable renames it into place while keeping the old program, and that one is later
 * restored or discarded. A JSON record beside the executable remembers installed, earlier and
 * failed releases. A newly started program reports its progress over an inherited socket, held in
 * mutex-guarded globals that take_started_channel must fill first.
 */
#include "updater_install.hpp"

#include <algorithm>
#include <initializer_list>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <cctype>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "framework/core/json.hpp"
#include "src/transfer_commands.hpp"
#include "src/updater_minisign.hpp"

extern char** environ;

namespace qv::shell {

// Judges by the leading bytes alone. Each prefix is compared only when the package is long enough,
// so a short one falls through to None. A match doesn't show that the package is whole: two bytes
// "MZ" already count as a WindowsExecutable.
PackageKind detect_package_kind(std::span<const std::uint8_t> b) {
  auto starts = [&b](std::initializer_list<std::uint8_t> prefix) {
    return b.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), b.begin());
  };
  if (b.size() < 2) return PackageKind::None;
  // An archive that begins with the 5, 6 signature is an empty one. It counts as Zip here, and
  // unpack_zip then refuses it because it yields no installer.
  if (starts({'P', 'K', 3, 4}) || starts({'P', 'K', 5, 6}) || starts({'P', 'K', 7, 8}) ||
      starts({'P', 'K', '0', '0', 'P', 'K', 3, 4}))
    return PackageKind::Zip;
  if (starts({'M', 'Z'})) return PackageKind::WindowsExecutable;
  // This is the signature of the compound file container that .msi packages use. Other documents
  // in that container match it too.
  if (starts({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1})) return PackageKind::WindowsInstaller;
  if (starts({0x7F, 'E', 'L', 'F'})) return PackageKind::LinuxExecutable;
  return PackageKind::None;
}

// An unknown mode gets the same flags as the last line's passive install, so a misspelt setting
// still installs. "basicUi" adds no flag for an .exe installer, whose plain start already shows
// its interface.
std::vector<std::string> installer_flags(std::string_view mode, bool windows_installer) {
  if (mode == "quiet") return windows_installer ? std::vector<std::string>{"/quiet"} : std::vector<std::string>{"/S", "/R"};
  if (mode == "basicUi") return windows_installer ? std::vector<std::string>{"/qb+"} : std::vector<std::string>{};
  return windows_installer ? std::vector<std::string>{"/passive"} : std::vector<std::string>{"/P", "/R"};
}

// Follows the Windows rule that backslashes are literal unless a quote follows them. For a\"b the
// one pending backslash becomes 2 * 1 + 1 = 3, then the quote is added, giving "a\\\"b".
std::string quote_windows_argument(std::string_view a) {
  // Arguments without blanks or quotes pass unchanged, backslashes included. An empty one must go
  // on and become "", or it would vanish from the command line.
  if (!a.empty() && a.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(a);
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : a) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, '\\');
  out.push_back('"');
  return out;
}

// The result is placed inside the quoted LAUNCHAPPARGS value, where two quotes stand for one
// literal quote. Enclosing quotes are therefore written twice and a quote within the argument four
// times. An empty argument becomes an enclosed nothing, which is four quotes.
std::string escape_msi_argument(std::string_view a) {
  if (a.empty()) return "\"\"\"\"";
  if (a.find_first_of(" \"") == std::string_view::npos) return std::string(a);
  auto enclose = [](std::string_view part) {
    std::string out = "\"\"";
    for (char c : part) out += c == '"' ? std::string("\"\"\"\"") : std::string(1, c);
    return out + "\"\"";
  };
  // For an option with a value only the part after the first '=' is enclosed: --name=a b becomes
  // --name=""a b"".
  auto eq = a.find('=');
  if (a.front() == '-' && eq != std::string_view::npos) return std::string(a.substr(0, eq + 1)) + enclose(a.substr(eq + 1));
  return enclose(a);
}

// Of all the program's arguments only --hidden survives an update, and only once however often it
// was given. The others are dropped, so nothing else from the old command line reaches an
// installer.
std::vector<std::string> relaunch_arguments(const std::vector<std::string>& program_arguments) {
  for (const auto& a : program_arguments)
    if (a == "--hidden") return {"--hidden"};
  return {};
}

namespace {
// An empty part is quoted to "", so the output is empty only before the first part and the
// separator is right for every later one.
std::string join_quoted(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : " ") + quote_windows_argument(p);
  return out;
}
}  // namespace

// The relaunch arguments follow /ARGS and must stay last, after the installer's own flags. Quiet
// mode with --hidden gives: /S /R /UPDATE /ARGS --hidden.
InstallerCommand executable_installer_command(const std::string& installer, std::string_view install_mode,
                                              const std::vector<std::string>& program_arguments) {
  std::vector<std::string> parts = installer_flags(install_mode, false);
  parts.push_back("/UPDATE");
  parts.push_back("/ARGS");
  for (auto& a : relaunch_arguments(program_arguments)) parts.push_back(a);
  return {installer, join_quoted(parts)};
}

// With a system root the full path of msiexec.exe is used; without one the bare name is left to
// the system's program search. LAUNCHAPPARGS is appended after join_quoted, which would otherwise
// escape its quotes with backslashes. It is present even when there is nothing to pass, as
// LAUNCHAPPARGS="".
InstallerCommand msi_installer_command(const std::string& package, std::string_view install_mode,
                                       const std::vector<std::string>& program_arguments,
                                       std::optional<std::string> system_root) {
  const std::string program = system_root ? *system_root + "\\System32\\msiexec.exe" : "msiexec.exe";
  std::vector<std::string> parts = {"/i", package};
  for (auto& f : installer_flags(install_mode, true)) parts.push_back(f);
  parts.push_back("/promptrestart");
  parts.push_back("AUTOLAUNCHAPP=True");
  std::string launch;
  for (const auto& a : relaunch_arguments(program_arguments)) launch += (launch.empty() ? "" : " ") + escape_msi_argument(a);
  // The property is one element whose quotes are msiexec's own syntax.
  return {program, join_quoted(parts) + " LAUNCHAPPARGS=\"" + launch + "\""};
}

namespace {

// The stream is tested after close because buffered bytes may fail only when they are flushed. Its
// failure state stays set, so the one test also covers a failed open or write.
fw::Status write_whole(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return fw::Error{"the installer could not be written"};
  return {};
}

// The comparison is case-sensitive and looks only behind the last dot: setup.exe matches,
// setup.EXE and setup.exe.txt do not.
bool has_extension(const std::string& name, const char* extension) {
  auto dot = name.rfind('.');
  return dot != std::string::npos && name.substr(dot + 1) == extension;
}

// Unpacks every entry below `folder`; returns the first top-level .exe or .msi
// in archive order (not the file system's, which would make the pick arbitrary).
fw::Result<std::filesystem::path> unpack_zip(std::span<const std::uint8_t> zip, const std::filesystem::path& folder) {
  // Both handles are freed on every return below, including the early errors.
  std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(), archive_read_free);
  std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_disk_new(), archive_write_free);
  if (!reader || !writer) return fw::Error{"no archive reader"};
  archive_read_support_format_zip(reader.get());
  // Entry names are checked above and joined to the folder, so the target is
  // absolute by design; ".." and links out of the folder stay refused.
  archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
  if (archive_read_open_memory(reader.get(), zip.data(), zip.size()) != ARCHIVE_OK)
    return fw::Error{"the package is not a readable ZIP archive"};
  std::optional<std::filesystem::path> chosen;
  archive_entry* entry = nullptr;
  for (;;) {
    const int next = archive_read_next_header(reader.get(), &entry);
    if (next == ARCHIVE_EOF) break;
    if (next != ARCHIVE_OK) return fw::Error{"the ZIP archive is damaged"};
    const std::string name = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
    const std::filesystem::path relative(name);
    // A backslash is refused because Windows takes it as a separator while other systems see an
    // ordinary character. There, ..\x.exe would be a single part and pass the ".." test below.
    bool unsafe = name.empty() || relative.is_absolute() || name.find('\\') != std::string::npos;
    for (const auto& part : relative)
      if (part == "..") unsafe = true;
    // Links could point the installer, or later entries, anywhere.
    if (archive_entry_filetype(entry) == AE_IFLNK || archive_entry_hardlink(entry)) unsafe = true;
    // One bad entry refuses the whole archive. Entries before it are already unpacked and stay in
    // the folder.
    if (unsafe) return fw::Error{"the ZIP archive has an entry outside its folder: " + name};
    const std::filesystem::path target = folder / relative;
    archive_entry_set_pathname(entry, target.c_str());
    // libarchive's error codes fall with severity, so "< ARCHIVE_WARN" lets mere warnings pass and
    // stops at real failures.
    if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN) return fw::Error{"an entry could not be unpacked"};
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (int r; (r = archive_read_data_block(reader.get(), &block, &size, &offset)) != ARCHIVE_EOF;) {
      if (r < ARCHIVE_WARN || archive_write_data_block(writer.get(), block, size, offset) < ARCHIVE_WARN)
        return fw::Error{"an entry could not be unpacked"};
    }
    if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) return fw::Error{"an entry could not be unpacked"};
    // An installer in a subfolder, such as tools/setup.exe, is unpacked but not picked. Unpacking
    // goes on after the pick, so files that belong beside the installer are present when it runs.
    const bool top_level_file = archive_entry_filetype(entry) == AE_IFREG && name.find('/') == std::string::npos;
    if (!chosen && top_level_file && (has_extension(name, "exe") || has_extension(name, "msi"))) chosen = target;
  }
  if (!chosen) return fw::Error{"the ZIP archive holds no .exe or .msi installer"};
  return *chosen;
}

}  // namespace

// The returned command names a file inside `folder`, so the folder must outlast the installer's
// run. It must also exist beforehand, since writing a bare .exe or .msi creates no directories.
// Linux executables and unknown formats end in an error.
fw::Result<InstallerCommand> prepare_windows_installer(std::span<const std::uint8_t> package,
                                                       const std::filesystem::path& folder,
                                                       std::string_view install_mode,
                                                       const std::vector<std::string>& program_arguments,
                                                       std::optional<std::string> system_root) {
  std::filesystem::path installer;
  switch (detect_package_kind(package)) {
    case PackageKind::Zip: {
      auto unpacked = unpack_zip(package, folder);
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
  // The extension, not the package kind, selects the command, so an .msi picked from a ZIP is
  // started the same way as a bare one.
  if (installer.extension() == ".msi")
    return msi_installer_command(installer.string(), install_mode, program_arguments, std::move(system_root));
  return executable_installer_command(installer.string(), install_mode, program_arguments);
}

namespace {

// The numbers are held in host byte order, whatever the file's own order. `interpreter` also stays
// false when the program header table lies beyond the bytes given.
struct ElfIdentity {
  std::uint8_t elf_class = 0, data = 0;
  std::uint16_t type = 0, machine = 0;
  bool interpreter = false;  // a PT_INTERP program header within the bytes
};

// The fields of an ELF header that decide where it runs; nothing for what is
// no whole ELF header.
std::optional<ElfIdentity> elf_identity(std::span<const std::uint8_t> b) {
  // Twenty bytes reach to the end of the machine field at 18. The full header size can be checked
  // only once the class byte is known.
  if (b.size() < 20 || !std::equal(b.begin(), b.begin() + 4, "\x7f" "ELF")) return std::nullopt;
  ElfIdentity id{b[4], b[5]};
  const std::size_t header_size = id.elf_class == 1 ? 52 : id.elf_class == 2 ? 64 : 0;
  if (header_size == 0 || b.size() < header_size || (id.data != 1 && id.data != 2)) return std::nullopt;
  // Reads two bytes in the file's own order: 3E 00 in a little-endian file and 00 3E in a
  // big-endian one both give 62.
  auto half = [&](std::size_t at) {
    return static_cast<std::uint16_t>(id.data == 1 ? b[at] | b[at + 1] << 8 : b[at] << 8 | b[at + 1]);
  };
  // Collects bytes from the least significant up. In a big-endian file these are taken from the
  // far end: for 00 00 00 34 at size 4, i = 0 picks the last byte and the result is 0x34.
  auto word = [&](std::size_t at, std::size_t size) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < size; ++i) v |= std::uint64_t{b[id.data == 1 ? at + i : at + size - 1 - i]} << (8 * i);
    return v;
  };
  id.type = half(16);
  id.machine = half(18);
  const bool wide = id.elf_class == 2;
  // The two classes lay the header out differently: 64-bit files hold the table offset in 8 bytes
  // at 32, 32-bit files in 4 bytes at 28. The entry size and count move accordingly.
  const std::uint64_t table = word(wide ? 32 : 28, wide ? 8 : 4);
  const std::uint16_t entry_size = half(wide ? 54 : 42), entries = half(wide ? 56 : 44);
  constexpr std::uint32_t kInterpreter = 3;
  for (std::uint64_t i = 0; entry_size >= 4 && i < entries; ++i) {
    const std::uint64_t at = table + i * entry_size;
    // Testing `table` first keeps a huge offset from wrapping the sum back into range. The second
    // test leaves room for the four bytes read next. With 64 bytes and a table at 64, 64 > 60 ends
    // the loop at once.
    if (table > b.size() || at > b.size() - 4) break;
    if (word(static_cast<std::size_t>(at), 4) == kInterpreter) id.interpreter = true;
  }
  return id;
}

constexpr std::uint16_t kElfExecutable = 2, kElfSharedObject = 3;

}  // namespace

// The running side supplies only class, byte order and machine. Its type and interpreter are not
// looked at, so its header alone is enough, while the package must include its program headers to
// be recognised as position-independent.
bool elf_runs_like(std::span<const std::uint8_t> package, std::span<const std::uint8_t> running) {
  auto p = elf_identity(package);
  auto r = elf_identity(running);
  if (!p || !r) return false;
  // A position-independent executable names its loader; a shared object,
  // the same type otherwise, has none and crashes when started.
  if (p->type != kElfExecutable && !(p->type == kElfSharedObject && p->interpreter)) return false;
  return p->elf_class == r->elf_class && p->data == r->data && p->machine == r->machine;
}

// The link names the program this process was started from, even after its file was renamed. 64
// bytes hold a whole header of either class; if the file can't be opened, nothing is read and the
// answer is false.
bool runs_on_this_machine(std::span<const std::uint8_t> package) {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  std::uint8_t header[64] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  return in.gcount() > 0 && elf_runs_like(package, {header, static_cast<std::size_t>(in.gcount())});
}

// Links are resolved first, so the kept program lies in the real file's folder and the way back is
// a rename within one file system. /opt/q/app gives /opt/q/.app.previous. The weak form also works
// when the executable itself is missing.
std::filesystem::path previous_executable(const std::filesystem::path& executable) {
  std::error_code ec;
  auto target = std::filesystem::weakly_canonical(executable, ec);
  if (ec) target = executable;
  return target.parent_path() / ("." + target.filename().string() + ".previous");
}

// Exactly two elements are required, so the probe word among other arguments does not turn a
// normal start into a probe.
bool is_version_probe(const std::vector<std::string>& argv) { return argv.size() == 2 && argv[1] == kVersionProbe; }

// ENOEXEC speaks of the file's format, which another try would not change. Other errors, such as a
// lack of memory, may pass.
bool start_error_is_lasting(int error) { return error == ENOEXEC; }

// Starts the program with the probe word and accepts it only if it exits with code 0 within
// `limit` and prints exactly `version`. The flag in the outcome tells whether the failure belongs
// to the program itself (true) or to the moment (false). The single limit covers both reading the
// output and waiting for the exit.
ProbeOutcome probe_program(const std::filesystem::path& program, std::string_view version,
                           std::chrono::milliseconds limit) {
  auto passing_failure = [](std::string why) { return ProbeOutcome{fw::Error{std::move(why)}, false}; };
  auto lasting_failure = [](std::string why) { return ProbeOutcome{fw::Error{std::move(why)}, true}; };
  int out[2];
  // Both ends close on exec, so the new program holds the pipe only as its standard output. A
  // stray copy of the write end in another child would keep the end of the output from being seen.
  if (pipe2(out, O_CLOEXEC) != 0) return passing_failure("no pipe for the probe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own group, so whatever it started is stopped with it.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  std::string path = program.string(), probe = kVersionProbe;
  char* argv[] = {path.data(), probe.data(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent's write end must go before reading starts, or the read loop would never see the end
  // of the output and would run into the limit.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return ProbeOutcome{fw::Error{std::string("the new program cannot be started: ") + std::strerror(spawned)},
                        start_error_is_lasting(spawned)};
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto left_ms = [&] {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A negative timeout would make poll wait forever, so an expired deadline is reported as 0.
    return static_cast<int>(std::max<std::int64_t>(0, left.count()));
  };
  std::string printed;
  bool open = true, timed_out = false;
  while (open) {
    pollfd readable{out[0], POLLIN, 0};
    const int ready = poll(&readable, 1, left_ms());
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      timed_out = true;
      break;
    }
    char buffer[256];
    // Output beyond the cap is still read but not kept, so a talkative program isn't blocked by a
    // full pipe. At most 1023 + 256 = 1279 bytes are kept.
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) open = false;
    // A version is a short line; more is no answer to the probe.
    else if (printed.size() < 1024) printed.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  // Closing its output doesn't mean the program has ended, so its exit is polled every 20 ms under
  // the same deadline. The exit is checked before the clock, so a program that has just finished
  // is still accepted.
  while (!timed_out) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return passing_failure("the probe of the new program was lost");
    if (left_ms() == 0) timed_out = true;
    else std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (timed_out) {
    // The negative number addresses the whole process group. The program is then waited for, so it
    // doesn't remain as a zombie.
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A package that hangs here would be downloaded and waited for on every start.
    return lasting_failure("the new program did not answer the version probe within " +
                           std::to_string(limit.count()) + " ms");
  }
  if (WIFSIGNALED(status))
    return lasting_failure("the new program crashed when probed (signal " + std::to_string(WTERMSIG(status)) + ")");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return lasting_failure("the new program failed when probed (exit code " + std::to_string(WEXITSTATUS(status)) +
                           ")");
  while (!printed.empty() && (printed.back() == '\n' || printed.back() == '\r')) printed.pop_back();
  // Only trailing line ends are forgiven: "1.4.0\n" matches 1.4.0, "v1.4.0" does not. The message
  // quotes at most 64 characters of a wrong answer.
  if (printed != version)
    return lasting_failure("the new program reports version \"" + printed.substr(0, 64) + "\", not " +
                           std::string(version));
  return {};
}

// The copy is written into the executable's own folder, so replace_executable can rename it within
// one file system. On success the file belongs to the caller; on failure it is removed here. One
// left behind is later recognised by its name in stale_staged_copies.
fw::Result<std::filesystem::path> stage_package(const std::filesystem::path& executable,
                                                std::span<const std::uint8_t> package) {
  std::error_code ec;
  auto target = std::filesystem::canonical(executable, ec);
  if (ec) return fw::Error{"the running executable cannot be found: " + ec.message()};
  std::string staged = (target.parent_path() / ".quorvel-XXXXXX").string();
  // Close-on-exec: a program another thread starts meanwhile must not keep it
  // open for writing, or starting it fails with ETXTBSY.
  const int fd = mkostemp(staged.data(), O_CLOEXEC);
  if (fd < 0)
    return fw::Error{errno == ENOSPC || errno == EDQUOT ? kNoSpaceCause : "cannot create a file beside the program"};
  auto fail = [&](const char* why) {
    // close and unlink may change errno, so the cause is saved before they run.
    const int cause = errno;
    close(fd);
    unlink(staged.c_str());
    return fw::Error{cause == ENOSPC || cause == EDQUOT ? kNoSpaceCause : why};
  };
  // mkostemp creates a file that isn't executable. The new program takes over the old one's
  // permission bits, or 0755 if they can't be read.
  struct stat existing{};
  const mode_t mode = stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0755;
  if (fchmod(fd, mode) != 0) return fail("cannot set the new program's mode");
  for (std::size_t done = 0; done < package.size();) {
    const ssize_t n = write(fd, package.data() + done, package.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;  // a regular file takes nothing only when the disk is full
    if (n <= 0) return fail("the new program could not be written");
    done += static_cast<std::size_t>(n);
  }
  // The bytes must be on disk before the rename, or a power loss could leave the program's name on
  // an incomplete file.
  if (fsync(fd) != 0) return fail("the new program could not be written");
  // After a failed close the descriptor must not be closed again, so this branch cleans up by
  // itself instead of calling `fail`.
  if (close(fd) != 0) {
    const int cause = errno;
    unlink(staged.c_str());
    return fw::Error{cause == ENOSPC || cause == EDQUOT ? kNoSpaceCause : "the new program could not be written"};
  }
  return std::filesystem::path(staged);
}

// The program's name refers to a complete file at every moment: the old one gets a second name,
// then the rename swaps in the new one in a single step. `staged` must be on the same file system,
// and it stays in place if this fails. After success the old program remains until it is restored
// or discarded.
fw::Status replace_executable(const std::filesystem::path& executable, const std::filesystem::path& staged) {
  std::error_code ec;
  auto target = std::filesystem::canonical(executable, ec);
  if (ec) return fw::Error{"the running executable cannot be found: " + ec.message()};
  // A second name for the old program, so putting it back is one rename.
  const auto previous = previous_executable(target);
  // A hard link can't be made over an existing name, so the program kept by an earlier update goes
  // first.
  std::filesystem::remove(previous, ec);
  std::filesystem::create_hard_link(target, previous, ec);
  // Where the file system can't link, a full copy is kept instead. It needs disk space for a
  // second program, and the executable is still untouched if it fails.
  if (ec && !std::filesystem::copy_file(target, previous, std::filesystem::copy_options::overwrite_existing, ec)) {
    std::filesystem::remove(previous, ec);
    if (ec == std::errc::no_space_on_device) return fw::Error{kNoSpaceCause};
    return fw::Error{"the running program could not be kept: " + ec.message()};
  }
  std::filesystem::rename(staged, target, ec);
  if (ec) {
    std::filesystem::remove(previous, ec);
    return fw::Error{"the new program could not take the old one's place: " + ec.message()};
  }
  return {};
}

// The rename puts the old program over the new one and uses up the kept name, so a second call
// fails. If nothing was kept, the current program stays where it is.
fw::Status restore_previous_executable(const std::filesystem::path& executable) {
  std::error_code ec;
  const auto previous = previous_executable(executable);
  auto target = std::filesystem::weakly_canonical(executable, ec);
  if (ec) target = executable;
  std::filesystem::rename(previous, target, ec);
  if (ec) return fw::Error{"the previous program could not be put back: " + ec.message()};
  return {};
}

// Errors are ignored, and a missing file is no error. Afterwards restore_previous_executable has
// nothing to put back.
void discard_previous_executable(const std::filesystem::path& executable) {
  std::error_code ec;
  std::filesystem::remove(previous_executable(executable), ec);
}

namespace {
// Guards both the channel number and the flag below, so one thread can't close the socket while
// another is sending on it.
std::mutex g_channel_mutex;
int g_started_channel = -1;
// Set once the program can no longer be healthy: it says nothing more.
bool g_health_forgone = false;

// One word; false when nobody is there to hear it.
bool say_locked(char word) {
  // The caller must hold g_channel_mutex. announce_healthy needs sending and closing under one
  // lock, and the mutex can't be locked twice by one thread.
  if (g_started_channel < 0 || g_health_forgone) return false;
  ssize_t sent;
  // Never SIGPIPE: the old process may be gone.
  while ((sent = send(g_started_channel, &word, 1, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
  }
  return sent == 1;
}

bool say(char word) {
  std::lock_guard lock(g_channel_mutex);
  return say_locked(word);
}
}  // namespace

bool take_started_channel() {
  const char* text = std::getenv(kStartedChannelVariable);
  if (!text) return false;
  char* end = nullptr;
  const long fd = std::strtol(text, &end, 10);
  // The whole text must be a number: "7" passes, "7x" and an empty text do not. Standard input,
  // output and error are excluded, and the upper bound keeps the later casts to int exact.
  const bool number = end != text && *end == '\0' && fd > 2 && fd < 1 << 20;
  // The variable goes even when its number is refused, so programs started later don't inherit it.
  // A second call therefore finds nothing and returns false. Changing the environment isn't
  // thread-safe, so this belongs before other threads read it.
  unsetenv(kStartedChannelVariable);
  struct stat st{};
  // Whatever else an inherited number names is not written to.
  if (!number || fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  // The descriptor had to survive the start of this program. From here on it is not passed to
  // programs this one starts.
  fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
  std::lock_guard lock(g_channel_mutex);
  g_started_channel = static_cast<int>(fd);
  return true;
}

// Remains true after forgo_health, which leaves the socket open, and turns false after
// announce_healthy.
bool has_started_channel() {
  std::lock_guard lock(g_channel_mutex);
  return g_started_channel >= 0;
}

bool announce_started() { return say(kStartedWord); }
bool announce_painted() { return say(kPaintedWord); }

// This is the last word on the channel. The socket is closed whether or not the word was sent, so
// another call answers NoChannel, as does a call after forgo_health.
HealthyHeard announce_healthy() {
  std::lock_guard lock(g_channel_mutex);
  if (g_started_channel < 0 || g_health_forgone) return HealthyHeard::NoChannel;
  const bool heard = say_locked(kHealthyWord);
  // The number is cleared together with the close, since the system may give it to another file
  // that must not receive these words.
  close(std::exchange(g_started_channel, -1));
  return heard ? HealthyHeard::Heard : HealthyHeard::WatcherGone;
}

// Nothing resets the flag, so later announcements stay silent for the rest of the process. Without
// a channel it isn't set and the answer is false.
bool forgo_health() {
  std::lock_guard lock(g_channel_mutex);
  if (g_started_channel < 0) return false;
  g_health_forgone = true;
  return true;
}

namespace {
// mkostemp's names: the template's six X become letters and digits.
bool is_staged_name(const std::string& name) {
  constexpr std::string_view prefix = ".quorvel-";
  // The length must be 9 + 6 = 15: .quorvel-a1B2c3 matches, while a longer name with the same
  // beginning does not.
  if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; });
}
}  // namespace

// Age plays no part: a copy just made by stage_package is listed as well, so this must not be used
// for cleaning while one still waits for its replacement. A directory error ends the search with
// what was found so far.
std::vector<std::filesystem::path> stale_staged_copies(const std::filesystem::path& executable) {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  const auto target = std::filesystem::canonical(executable, ec);
  if (ec) return found;
  // The program, its kept predecessor and the record are spared by path, even if the executable's
  // own name has the form of a staged copy.
  const auto keep = {target, previous_executable(target), installed_release_record(target)};
  for (std::filesystem::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const auto& path = it->path();
    // Only plain files this user wrote: a link or a folder of that name is someone else's.
    struct stat st{};
    if (!is_staged_name(path.filename().string()) || lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid())
      continue;
    if (std::find(keep.begin(), keep.end(), path) == keep.end()) found.push_back(path);
  }
  return found;
}

// Counts only files that were really removed; one that fails or has already gone doesn't stop the
// others.
std::size_t remove_stale_staged_copies(const std::filesystem::path& executable) {
  std::size_t removed = 0;
  for (const auto& path : stale_staged_copies(executable)) {
    std::error_code ec;
    if (std::filesystem::remove(path, ec)) ++removed;
  }
  return removed;
}

// The name comes from the executable's resolved path, not its contents, so old and new program
// find the same record across a replacement.
std::filesystem::path installed_release_record(const std::filesystem::path& executable) {
  std::error_code ec;
  auto target = std::filesystem::weakly_canonical(executable, ec);
  if (ec) target = executable;
  return target.parent_path() / ("." + target.filename().string() + ".installed-release");
}

namespace {

// The keys must match those in release_from. An empty blake2b is written too and reads back as
// empty.
fw::Json release_json(const InstalledRelease& release) {
  fw::Json j = fw::Json::object();
  j["version"] = release.version;
  j["signature"] = release.signature;
  j["sha256"] = release.sha256;
  j["blake2b"] = release.blake2b;
  return j;
}

std::optional<InstalledRelease> release_from(const fw::Json& j) {
  InstalledRelease release;
  if (!j.is_object()) return std::nullopt;
  // All three fields must be present as text; a single missing one makes the whole release count
  // as absent.
  for (auto [key, field] : {std::pair{"version", &release.version}, std::pair{"signature", &release.signature},
                            std::pair{"sha256", &release.sha256}}) {
    if (!j.contains(key) || !j[key].is_string()) return std::nullopt;
    *field = j[key].get<std::string>();
  }
  // Added later: a record without it is still whole.
  if (j.contains("blake2b") && j["blake2b"].is_string()) release.blake2b = j["blake2b"].get<std::string>();
  return release;
}

}  // namespace

// A missing or unreadable record gives an empty result, not an error, and parsing is told not to
// throw. The installed release sits at the top level with the other two nested in it, so each is
// judged separately: a record holding only "failed" still yields that one.
UpdaterRecord read_updater_record(const std::filesystem::path& executable) {
  UpdaterRecord record;
  std::ifstream in(installed_release_record(executable), std::ios::binary);
  if (!in) return record;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const fw::Json j = fw::Json::parse(text, nullptr, false);
  if (!j.is_object()) return record;
  record.installed = release_from(j);
  if (j.contains("before")) record.before = release_from(j["before"]);
  if (j.contains("failed")) record.failed = release_from(j["failed"]);
  return record;
}

fw::Status write_updater_record(const std::filesystem::path& executable, const UpdaterRecord& record) {
  fw::Json j = record.installed ? release_json(*record.installed) : fw::Json::object();
  if (record.before) j["before"] = release_json(*record.before);
  if (record.failed) j["failed"] = release_json(*record.failed);
  const std::string text = fw::dump_json(j);
  return write_downloaded_file(installed_release_record(executable), std::vector<std::uint8_t>(text.begin(), text.end()));
}

fw::Status record_installed_release(const std::filesystem::path& executable, const InstalledRelease& release) {
  UpdaterRecord record = read_updater_record(executable);
  record.before = std::exchange(record.installed, release);
  return write_updater_record(executable, record);
}

fw::Status record_failed_release(const std::filesystem::path& executable, const InstalledRelease& release,
                                 bool rolled_back) {
  UpdaterRecord record = read_updater_record(executable);
  if (rolled_back) record.installed = std::exchange(record.before, std::nullopt);
  record.failed = release;
  return write_updater_record(executable, record);
}

std::optional<InstalledRelease> read_installed_release(const std::filesystem::path& executable) {
  return read_updater_record(executable).installed;
}

namespace {
// Hashes data in pieces, so a large file needn't be held in memory. hex() finishes the state: it
// is called once, with no add after it.
class Sha256 {
 public:
  Sha256() {
    (void)sodium_init();  // idempotent; SHA-256 needs nothing it could fail at
    crypto_hash_sha256_init(&state_);
  }
  void add(const void* data, std::size_t size) {
    crypto_hash_sha256_update(&state_, static_cast<const unsigned char*>(data), size);
  }
  std::string hex() {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state_, digest);
    // 32 bytes become 64 hex digits, plus one place for the terminating zero.
    char text[2 * crypto_hash_sha256_BYTES + 1];
    return sodium_bin2hex(text, sizeof text, digest, sizeof digest);
  }

 private:
  crypto_hash_sha256_state state_;
};
}  // namespace

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  Sha256 hash;
  hash.add(bytes.data(), bytes.size());
  return hash.hex();
}

// Both digests are taken from the same package bytes. runs_installed_package later compares the
// SHA-256 one with the file on disk.
InstalledRelease describe_package(std::string version, std::string signature, std::span<const std::uint8_t> package) {
  return {std::move(version), std::move(signature), sha256_hex(package), blake2b512_hex(package)};
}

// Compares contents only; the version and signature in `release` are not consulted. The last,
// shorter block makes read fail but still has a count, so it is hashed too. A read error gives
// false, not the hash of a partial file.
bool runs_installed_package(const std::filesystem::path& executable, const InstalledRelease& release) {
  std::ifstream in(executable, std::ios::binary);
  if (!in) return false;
  Sha256 hash;
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) hash.add(buffer, static_cast<std::size_t>(in.gcount()));
  return !in.bad() && hash.hex() == release.sha256;
}

}  // namespace qv::shell
