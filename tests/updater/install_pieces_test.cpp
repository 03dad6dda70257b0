// Package kinds, the Windows installer command lines, and the replacement of
// the running executable.
#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <tuple>

#include "framework/core/json.hpp"
#include "src/lib.hpp"
#include "src/updater_install.hpp"
#include "tests/transfers/transfer_support.hpp"
#include "tests/updater/updater_support.hpp"

namespace qv::shell {
namespace {

std::vector<std::uint8_t> b(std::initializer_list<int> v) { return std::vector<std::uint8_t>(v.begin(), v.end()); }

TEST(PackageKindTest, RecognisedByTheFirstBytes) {
  const std::pair<std::vector<std::uint8_t>, PackageKind> cases[] = {
      {b({'P', 'K', 3, 4, 0}), PackageKind::Zip},
      {b({'P', 'K', 5, 6}), PackageKind::Zip},
      {b({'P', 'K', 7, 8}), PackageKind::Zip},
      {b({'P', 'K', '0', '0', 'P', 'K', 3, 4}), PackageKind::Zip},
      {b({'M', 'Z'}), PackageKind::WindowsExecutable},
      {b({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}), PackageKind::WindowsInstaller},
      {b({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A}), PackageKind::None},
      {b({0x7F, 'E', 'L', 'F', 2}), PackageKind::LinuxExecutable},
      {b({'P'}), PackageKind::None},
      {b({}), PackageKind::None},
      {b({'P', 'K', 1, 2}), PackageKind::None},
  };
  for (const auto& [bytes, kind] : cases) EXPECT_EQ(detect_package_kind(bytes), kind) << bytes.size();
}

TEST(WindowsInstallerTest, FlagsByInstallMode) {
  EXPECT_EQ(installer_flags("passive", false), (std::vector<std::string>{"/P", "/R"}));
  EXPECT_EQ(installer_flags("", false), (std::vector<std::string>{"/P", "/R"}));
  EXPECT_EQ(installer_flags("quiet", false), (std::vector<std::string>{"/S", "/R"}));
  EXPECT_TRUE(installer_flags("basicUi", false).empty());
  EXPECT_EQ(installer_flags("passive", true), (std::vector<std::string>{"/passive"}));
  EXPECT_EQ(installer_flags("quiet", true), (std::vector<std::string>{"/quiet"}));
  EXPECT_EQ(installer_flags("basicUi", true), (std::vector<std::string>{"/qb+"}));
}

TEST(WindowsInstallerTest, CommandLinesQuoteEveryElementAndPassOnlyHidden) {
  // A link among the arguments could otherwise add installer switches.
  const std::vector<std::string> args = {"--hidden", "quorvel://invite/x /S /D=C:\\evil"};
  auto exe = executable_installer_command("C:\\Users\\A B\\Temp\\setup.exe", "passive", args);
  EXPECT_EQ(exe.program, "C:\\Users\\A B\\Temp\\setup.exe");
  EXPECT_EQ(exe.parameters, "/P /R /UPDATE /ARGS --hidden");
  auto msi = msi_installer_command("C:\\Users\\A B\\p.msi", "passive", args, "C:\\Windows");
  EXPECT_EQ(msi.program, "C:\\Windows\\System32\\msiexec.exe");
  EXPECT_EQ(msi.parameters,
            "/i \"C:\\Users\\A B\\p.msi\" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"--hidden\"");
  EXPECT_EQ(msi_installer_command("p.msi", "quiet", {}, std::nullopt).program, "msiexec.exe");

  EXPECT_EQ(quote_windows_argument("plain"), "plain");
  EXPECT_EQ(quote_windows_argument("a b"), "\"a b\"");
  EXPECT_EQ(quote_windows_argument("say \"hi\""), "\"say \\\"hi\\\"\"");
  EXPECT_EQ(quote_windows_argument("C:\\dir with space\\"), "\"C:\\dir with space\\\\\"");
  EXPECT_EQ(quote_windows_argument(""), "\"\"");
}

TEST(WindowsInstallerTest, MsiPropertyEscaping) {
  const std::pair<const char*, const char*> cases[] = {
      {"a", "a"},          {"a b", "\"\"a b\"\""},  {"x\"y z", "\"\"x\"\"\"\"y z\"\""},
      {"-k=a b", "-k=\"\"a b\"\""}, {"", "\"\"\"\""}, {"--hidden", "--hidden"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(escape_msi_argument(in), out) << in;
}

std::vector<std::uint8_t> make_zip(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<std::uint8_t> out(1 << 20);
  size_t used = 0;
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_open_memory(a, out.data(), out.size(), &used);
  for (const auto& [name, content] : files) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, static_cast<la_int64_t>(content.size()));
    archive_write_header(a, e);
    archive_write_data(a, content.data(), content.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  out.resize(used);
  return out;
}

TEST(WindowsInstallerTest, PlacesEachPackageKindAndBuildsItsCommand) {
  testing::TempDir dir;
  const std::vector<std::string> args = {"--hidden"};
  auto exe = prepare_windows_installer(b({'M', 'Z', 1}), dir.path(), "passive", args, std::nullopt);
  ASSERT_TRUE(exe);
  EXPECT_EQ(std::filesystem::path(exe->program).extension(), ".exe");
  EXPECT_EQ(testing::read_file(exe->program), "MZ\x01");
  EXPECT_EQ(exe->parameters, "/P /R /UPDATE /ARGS --hidden");

  testing::TempDir zip_dir;
  auto zip = prepare_windows_installer(make_zip({{"readme.txt", "hi"}, {"app.msi", "msi bytes"}}), zip_dir.path(),
                                       "passive", args, "C:\\Windows");
  ASSERT_TRUE(zip) << zip.error().message;
  EXPECT_EQ(zip->program, "C:\\Windows\\System32\\msiexec.exe");
  EXPECT_NE(zip->parameters.find((zip_dir / "app.msi").string()), std::string::npos);
  EXPECT_EQ(testing::read_file(zip_dir / "app.msi"), "msi bytes");

  testing::TempDir first_dir;
  auto first = prepare_windows_installer(make_zip({{"sub/inner.exe", "x"}, {"b.exe", "b"}, {"a.msi", "a"}}),
                                         first_dir.path(), "quiet", {}, std::nullopt);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->program, (first_dir / "b.exe").string());  // archive order, top level only

  testing::TempDir none_dir;
  EXPECT_FALSE(prepare_windows_installer(make_zip({{"readme.txt", "hi"}}), none_dir.path(), "passive", {}, std::nullopt));
  EXPECT_FALSE(prepare_windows_installer(b({0x7F, 'E', 'L', 'F'}), none_dir.path(), "passive", {}, std::nullopt));
}

TEST(WindowsInstallerTest, AZipEntryOutsideItsFolderIsRefused) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir / "unpack");
  for (const char* name : {"../evil.exe", "/tmp/evil.exe", "..\\evil.exe"}) {
    EXPECT_FALSE(prepare_windows_installer(make_zip({{name, "evil"}}), dir / "unpack", "passive", {}, std::nullopt))
        << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "evil.exe"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "unpack"));
}

TEST(LinuxReplaceTest, RenamesTheVerifiedPackageOverACopyOfTheExecutable) {
  testing::TempDir dir;
  const auto exe = dir / "quorvel";
  testing::write_file(exe, "old program");
  chmod(exe.c_str(), 0755);
  std::filesystem::create_symlink(exe, dir / "link");
  const std::string package = "\x7f" "ELF new program";
  auto staged = stage_package(dir / "link", {reinterpret_cast<const std::uint8_t*>(package.data()), package.size()});
  ASSERT_TRUE(staged);
  EXPECT_EQ(staged.value().parent_path(), dir.path());
  ASSERT_TRUE(replace_executable(dir / "link", staged.value()));
  EXPECT_EQ(testing::file_digest(exe), testing::digest(package));  // the link's target, not the link
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
  struct stat st{};
  ASSERT_EQ(stat(exe.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // Nothing is left beside it but the old program, kept until the new one is healthy.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
  EXPECT_EQ(previous_executable(dir / "link"), dir / ".quorvel.previous");
  EXPECT_EQ(testing::read_file(dir / ".quorvel.previous"), "old program");
  discard_previous_executable(dir / "link");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
  EXPECT_FALSE(stage_package(dir / "missing", {}));
  EXPECT_FALSE(replace_executable(dir / "missing", dir / "link"));
}

TEST(LinuxReplaceTest, AProgramOnlyForThisMachine) {
  // The header and program headers of the running test, a position-independent executable.
  const std::string running = testing::elf_package(4096);
  auto with = [&](std::size_t at, std::initializer_list<char> bytes) {
    std::string p = running;
    std::copy(bytes.begin(), bytes.end(), p.begin() + static_cast<std::ptrdiff_t>(at));
    return p;
  };
  const std::pair<std::string, bool> cases[] = {
      {running, true},
      {testing::elf_package(64, 183), false},                // AArch64
      {testing::elf_package(4096, 62), running[18] == 62},   // x86-64
      {with(4, {1}), false},                                 // 32-bit class
      {with(4, {3}), false},                                 // no class
      {with(5, {running[5] == 1 ? '\2' : '\1'}), false},  // other byte order
      {with(16, {2, 0}), true},                              // fixed-address executable
      {with(16, {3, 0}), true},                              // position-independent
      {testing::system_shared_object(), false},              // libz.so.1: no program interpreter
      {testing::elf_package(64), false},                     // a bare header: none either
      {with(16, {1, 0}), false},                             // relocatable object
      {with(16, {4, 0}), false},                             // core file
      {running.substr(0, 63), false},                        // header cut short
      {"MZ" + running.substr(2), false},
  };
  const std::span<const std::uint8_t> host{reinterpret_cast<const std::uint8_t*>(running.data()), running.size()};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& [package, runs] = cases[i];
    const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(package.data()), package.size()};
    EXPECT_EQ(elf_runs_like(bytes, host), runs) << "case " << i;
    EXPECT_EQ(runs_on_this_machine(bytes), runs) << "case " << i;
  }
}

// The version probe, run as the updater runs it before anything is replaced.
TEST(LinuxReplaceTest, OnlyAProgramThatAnswersTheProbeWithItsVersionPasses) {
  testing::TempDir dir;
  // `lasting`: the same package fails every time, so it is remembered as failed.
  const struct {
    std::string program, failure;
    bool lasting;
    bool held_open = false;  // still open for writing somewhere, as a forked copy may hold it
  } cases[] = {
      {testing::stand_in("0.2.0"), "", false},
      {testing::stand_in("0.3.0"), "reports version \"0.3.0\", not 0.2.0", true},
      {testing::truncated(testing::stand_in("0.2.0")), "when probed", true},
      {testing::elf_package(64), "cannot be started: Exec format error", true},
      {testing::stand_in("0.2.0", "deaf"), "did not answer the version probe within 3000 ms", true},
      {testing::stand_in("0.2.0"), "cannot be started: Text file busy", false, true},
  };
  for (const auto& c : cases) {
    const auto path = dir / "candidate";
    testing::write_file(path, c.program);
    chmod(path.c_str(), 0755);
    const int writer = c.held_open ? open(path.c_str(), O_WRONLY | O_CLOEXEC) : -1;
    auto probed = probe_program(path, "0.2.0", std::chrono::seconds(3));
    if (writer >= 0) close(writer);
    if (c.failure.empty()) {
      EXPECT_TRUE(probed) << probed.error().message;
    } else {
      ASSERT_FALSE(probed) << c.failure;
      EXPECT_NE(probed.error().message.find(c.failure), std::string::npos) << probed.error().message;
      EXPECT_EQ(probed.lasting, c.lasting) << c.failure;
    }
  }
  EXPECT_TRUE(is_version_probe({"quorvel", "--version"}));
  EXPECT_FALSE(is_version_probe({"quorvel", "--hidden", "--version"}));
  EXPECT_FALSE(is_version_probe({"quorvel", "quorvel://--version"}));
}

// After the replacement the old process starts the new program and watches it
// until it says it is healthy. One that cannot start, dies or stays silent
// before is the cue to put the old program back, remember the release, and
// start the old program in its place, which then runs (exit code 0 here: the
// stand-in ends).
class HandOverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exe = dir / "quorvel";
    testing::write_file(exe, old_program);
    chmod(exe.c_str(), 0755);
    setenv("QV_STAND_IN_LOG", (dir / "log").c_str(), 1);
    old_release = describe_package("0.1.5", "c2lnbmF0dXJl", testing::bytes(old_program));
    ASSERT_TRUE(record_installed_release(exe, old_release));
  }
  void TearDown() override { unsetenv("QV_STAND_IN_LOG"); }
  void install(const std::string& program) {
    auto staged = stage_package(exe, testing::bytes(program));
    ASSERT_TRUE(staged);
    ASSERT_TRUE(replace_executable(exe, staged.value()));
    new_release = describe_package("0.2.0", "c2lnbmF0dXJl", testing::bytes(program));
    ASSERT_TRUE(record_installed_release(exe, new_release));
  }
  std::string log() { return std::filesystem::exists(dir / "log") ? testing::read_file(dir / "log") : ""; }

  testing::TempDir dir;
  std::filesystem::path exe;
  const std::string old_program = testing::stand_in("0.1.5");
  InstalledRelease old_release, new_release;
};

TEST_F(HandOverTest, TheOldProcessEndsOnceTheNewProgramSaysItIsHealthy) {
  install(testing::stand_in("0.2.0"));
  EXPECT_EXIT(start_instead({exe, {"--hidden"}}), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(log(), "0.2.0 ready --hidden\n");
  EXPECT_EQ(testing::file_digest(exe), testing::digest(testing::stand_in("0.2.0")));
  // Removed by the old process once it has the word, never before.
  EXPECT_FALSE(std::filesystem::exists(previous_executable(exe)));
  auto record = read_updater_record(exe);
  ASSERT_TRUE(record.installed);
  EXPECT_EQ(record.installed->version, "0.2.0");
  EXPECT_FALSE(record.failed);
}

TEST_F(HandOverTest, ANewProgramThatDoesNotStartIsReplacedByTheOldOneWhichStartsAgain) {
  const struct {
    const char* what;
    std::string program;
    std::string cause;
    std::string log;
  } cases[] = {
      {"a bare ELF header", testing::elf_package(64), "Exec format error", ""},
      {"a program that crashes once started", testing::stand_in("0.2.0", "crash"), "ended with signal 11",
       "0.2.0 crash --hidden\n"},
      // Its window shows, and then the engine or the page brings it down.
      {"a program that crashes a second after it said it started", testing::stand_in("0.2.0", "crash-after-started"),
       "ended with signal 11 after its window showed", "0.2.0 crash-after-started --hidden\n"},
      {"a program that crashes after its first screen painted", testing::stand_in("0.2.0", "crash-after-painted"),
       "ended with signal 11 after its first screen painted", "0.2.0 crash-after-painted --hidden\n"},
      // Asked to end first, so what it writes stays whole.
      {"a program that never says it started", testing::stand_in("0.2.0", "silent"),
       "did not say it had started within 4 s", "0.2.0 silent --hidden\n0.2.0 silent asked to end\n"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(dir / "log");
    install(c.program);
    EXPECT_EXIT(start_instead({exe, {"--hidden"}}, std::chrono::seconds(4)), ::testing::ExitedWithCode(0),
                "the updated program could not be started: .*" + c.cause + ".*; the previous program was put back")
        << c.what;
    // The old program is back, the same bytes, and it was started again with the same arguments.
    EXPECT_EQ(testing::file_digest(exe), testing::digest(old_program)) << c.what;
    EXPECT_FALSE(std::filesystem::exists(previous_executable(exe))) << c.what;
    EXPECT_EQ(log(), c.log + "0.1.5 ready --hidden\n") << c.what;
    auto record = read_updater_record(exe);
    ASSERT_TRUE(record.installed && record.failed) << c.what;
    EXPECT_EQ(record.installed->sha256, old_release.sha256) << c.what;
    EXPECT_EQ(record.failed->version, "0.2.0") << c.what;
    EXPECT_EQ(record.failed->sha256, new_release.sha256) << c.what;
  }
}

// The old process was killed while it watched, and the new program died
// before it was healthy: the next start finds the kept program, watches
// itself as the old process would have, and puts the old program back.
TEST_F(HandOverTest, AStartAfterAnUnfinishedHandOverWatchesItselfAndPutsTheOldProgramBack) {
  auto start = [this] {
    if (hand_over_left_unfinished(exe)) start_instead({exe, {"--hidden"}}, std::chrono::seconds(4), true);
    std::exit(3);  // a start that is not watched runs on here
  };
  install(testing::stand_in("0.2.0", "crash-after-started"));
  EXPECT_EXIT(start(), ::testing::ExitedWithCode(0), "ended with signal 11 after its window showed; the previous program was put back");
  EXPECT_EQ(testing::file_digest(exe), testing::digest(old_program));
  EXPECT_EQ(log(), "0.2.0 crash-after-started --hidden\n0.1.5 ready --hidden\n");
  auto record = read_updater_record(exe);
  ASSERT_TRUE(record.installed && record.failed);
  EXPECT_EQ(record.installed->sha256, old_release.sha256);
  EXPECT_EQ(record.failed->sha256, new_release.sha256);
  // The program put back is watched no more.
  EXPECT_EXIT(start(), ::testing::ExitedWithCode(3), "");

  // A release that gets healthy is kept, and the kept program goes.
  std::filesystem::remove(dir / "log");
  ASSERT_TRUE(record_installed_release(exe, old_release));
  install(testing::stand_in("0.2.0"));
  EXPECT_EXIT(start(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(log(), "0.2.0 ready --hidden\n");
  EXPECT_EQ(testing::file_digest(exe), testing::digest(testing::stand_in("0.2.0")));
  EXPECT_FALSE(std::filesystem::exists(previous_executable(exe)));

  // Cut short between the second name and the rename, the kept program is
  // the program itself: no release to watch, and the copy goes.
  ASSERT_TRUE(std::filesystem::copy_file(exe, previous_executable(exe)));
  EXPECT_EXIT(start(), ::testing::ExitedWithCode(3), "");
  EXPECT_FALSE(std::filesystem::exists(previous_executable(exe)));
}

// An install cut short (the process killed after the package was staged, or
// between the second name and the rename) leaves the staged copy. The next
// start removes every one of those, and nothing else.
TEST(LinuxReplaceTest, AStartRemovesTheStagedCopiesAnInstallLeftBehind) {
  testing::TempDir dir;
  const auto exe = dir / "quorvel";
  const std::string old_program = testing::stand_in("0.1.5"), package = testing::stand_in("0.2.0");
  testing::write_file(exe, old_program);
  chmod(exe.c_str(), 0755);
  const auto digest = sha256_hex(testing::bytes(old_program));
  auto left = stage_package(exe, testing::bytes(package));  // killed before the second name
  ASSERT_TRUE(left);
  auto linked = stage_package(exe, testing::bytes(package));  // killed between it and the rename
  ASSERT_TRUE(linked);
  ASSERT_TRUE(std::filesystem::copy_file(exe, previous_executable(exe)));
  // Names that are not the updater's, or not files of this user's.
  const std::vector<std::string> others = {".quorvel-abc", ".quorvel-ABCDEF.bak", "quorvel-ABCDEF", ".quorvel-AB_DEF"};
  for (const auto& name : others) testing::write_file(dir / name, "someone else's");
  std::filesystem::create_directory(dir / ".quorvel-FOLDER");
  std::filesystem::create_symlink(exe, dir / ".quorvel-LINK01");
  ASSERT_TRUE(write_updater_record(exe, {}));

  auto found = stale_staged_copies(exe);
  std::sort(found.begin(), found.end());
  auto expected = std::vector<std::filesystem::path>{left.value(), linked.value()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
  EXPECT_EQ(remove_stale_staged_copies(dir / "quorvel"), 2u);
  EXPECT_FALSE(hand_over_left_unfinished(exe));  // the kept copy is the program itself

  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".quorvel-ABCDEF.bak", ".quorvel-AB_DEF", ".quorvel-FOLDER", ".quorvel-LINK01",
                                             ".quorvel-abc", ".quorvel.installed-release", "quorvel", "quorvel-ABCDEF"}));
  // The program is the old one, whole, and starts.
  EXPECT_EQ(sha256_hex(testing::bytes(testing::read_file(exe))), digest);
  EXPECT_TRUE(probe_program(exe, "0.1.5"));
}

TEST(LinuxReplaceTest, TheInstalledReleaseIsRecordedBesideTheLinksTarget) {
  testing::TempDir dir;
  const auto exe = dir / "quorvel";
  const std::string package = "\x7f" "ELF new program";
  testing::write_file(exe, package);
  std::filesystem::create_symlink(exe, dir / "link");
  const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(package.data()), package.size()};
  const InstalledRelease release{"0.2.0+zz", "c2lnbmF0dXJl", sha256_hex(bytes), "ab12"};
  ASSERT_TRUE(record_installed_release(dir / "link", release));
  EXPECT_EQ(installed_release_record(dir / "link"), dir / ".quorvel.installed-release");
  auto read = read_installed_release(exe);
  ASSERT_TRUE(read);
  EXPECT_EQ(std::tie(read->version, read->signature, read->sha256, read->blake2b),
            std::tie(release.version, release.signature, release.sha256, release.blake2b));
  EXPECT_TRUE(runs_installed_package(dir / "link", *read));
  testing::write_file(exe, "another program");
  EXPECT_FALSE(runs_installed_package(exe, *read));
  // A damaged record is no record.
  for (const char* damaged : {"", "{", "[]", R"({"version":"0.2.0","signature":"x"})", R"({"version":1,"signature":"x","sha256":"y"})"}) {
    testing::write_file(installed_release_record(exe), damaged);
    EXPECT_FALSE(read_installed_release(exe)) << damaged;
  }
}

// Fields are only ever added: a record of an older build still reads, and the
// installed release stays at the top level where older builds look for it.
TEST(LinuxReplaceTest, TheRecordKeepsWhatWasInstalledBeforeAndWhatFailed) {
  testing::TempDir dir;
  const auto exe = dir / "quorvel";
  testing::write_file(installed_release_record(exe), R"({"version":"0.1.9","signature":"b2xk","sha256":"aa"})");
  auto older = read_updater_record(exe);
  ASSERT_TRUE(older.installed);
  EXPECT_EQ(older.installed->version, "0.1.9");
  EXPECT_EQ(older.installed->blake2b, "");
  EXPECT_FALSE(older.before || older.failed);

  const InstalledRelease next{"0.2.0", "bmV3", "bb", "cc"};
  ASSERT_TRUE(record_installed_release(exe, next));
  auto installed = read_updater_record(exe);
  ASSERT_TRUE(installed.installed && installed.before);
  EXPECT_EQ(installed.installed->version, "0.2.0");
  EXPECT_EQ(installed.before->version, "0.1.9");
  const auto text = fw::Json::parse(testing::read_file(installed_release_record(exe)));
  EXPECT_EQ(text["version"], "0.2.0");
  EXPECT_EQ(text["sha256"], "bb");

  // It could not start: the one before is the installed one again.
  ASSERT_TRUE(record_failed_release(exe, next, true));
  auto rolled_back = read_updater_record(exe);
  ASSERT_TRUE(rolled_back.installed && rolled_back.failed);
  EXPECT_EQ(rolled_back.installed->version, "0.1.9");
  EXPECT_FALSE(rolled_back.before);
  EXPECT_EQ(std::tie(rolled_back.failed->version, rolled_back.failed->sha256, rolled_back.failed->blake2b),
            std::tie(next.version, next.sha256, next.blake2b));
  // Refused before it replaced anything: the installed one stays.
  ASSERT_TRUE(record_failed_release(exe, {"0.2.1", "eA==", "dd", "ee"}, false));
  EXPECT_EQ(read_updater_record(exe).installed->version, "0.1.9");
  EXPECT_EQ(read_updater_record(exe).failed->version, "0.2.1");
}

}  // namespace
}  // namespace qv::shell
