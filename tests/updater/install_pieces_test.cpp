// Package kinds, the Windows installer command lines, and the replacement of
// the running executable.
#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <tuple>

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
  ASSERT_TRUE(replace_executable(dir / "link", {reinterpret_cast<const std::uint8_t*>(package.data()), package.size()}));
  EXPECT_EQ(testing::read_file(exe), package);  // the link's target, not the link
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
  struct stat st{};
  ASSERT_EQ(stat(exe.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // Nothing is left beside it but the old program, kept until the new one has started.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
  EXPECT_EQ(previous_executable(dir / "link"), dir / ".quorvel.previous");
  EXPECT_EQ(testing::read_file(dir / ".quorvel.previous"), "old program");
  discard_previous_executable(dir / "link");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
  EXPECT_FALSE(replace_executable(dir / "missing", {}));
}

TEST(LinuxReplaceTest, AProgramOnlyForThisMachine) {
  const std::string running = testing::elf_package(64);
  auto with = [&](std::size_t at, std::initializer_list<char> bytes) {
    std::string p = running;
    std::copy(bytes.begin(), bytes.end(), p.begin() + static_cast<std::ptrdiff_t>(at));
    return p;
  };
  const std::pair<std::string, bool> cases[] = {
      {running, true},
      {testing::elf_package(64, 183), false},                // AArch64
      {testing::elf_package(64, 62), running[18] == 62},     // x86-64
      {with(4, {1}), false},                                 // 32-bit class
      {with(4, {3}), false},                                 // no class
      {with(5, {running[5] == 1 ? '\2' : '\1'}), false},  // other byte order
      {with(16, {2, 0}), true},                              // fixed-address executable
      {with(16, {3, 0}), true},                              // position-independent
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

// The new program passed every check and still cannot start (here a header
// with no program in it): the old one goes back and the process ends.
TEST(LinuxReplaceTest, AProgramThatCannotStartIsReplacedByTheOldOneAgain) {
  testing::TempDir dir;
  const auto exe = dir / "quorvel";
  testing::write_file(exe, "#!/bin/sh\nexit 0\n");
  chmod(exe.c_str(), 0755);
  const std::string package = testing::elf_package(64);
  ASSERT_TRUE(replace_executable(exe, {reinterpret_cast<const std::uint8_t*>(package.data()), package.size()}));
  ASSERT_EQ(testing::read_file(exe), package);
  EXPECT_EXIT(start_instead({exe, {"--hidden"}}), ::testing::ExitedWithCode(kExitFatal),
              "the updated program could not be started: .*; the previous program was put back");
  EXPECT_EQ(testing::read_file(exe), "#!/bin/sh\nexit 0\n");
  EXPECT_FALSE(std::filesystem::exists(previous_executable(exe)));
}

TEST(LinuxReplaceTest, TheInstalledReleaseIsRecordedBesideTheLinksTarget) {
  testing::TempDir dir;
  const auto exe = dir / "quorvel";
  const std::string package = "\x7f" "ELF new program";
  testing::write_file(exe, package);
  std::filesystem::create_symlink(exe, dir / "link");
  const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(package.data()), package.size()};
  const InstalledRelease release{"0.2.0+zz", "c2lnbmF0dXJl", sha256_hex(bytes)};
  ASSERT_TRUE(record_installed_release(dir / "link", release));
  EXPECT_EQ(installed_release_record(dir / "link"), dir / ".quorvel.installed-release");
  auto read = read_installed_release(exe);
  ASSERT_TRUE(read);
  EXPECT_EQ(std::tie(read->version, read->signature, read->sha256),
            std::tie(release.version, release.signature, release.sha256));
  EXPECT_TRUE(runs_installed_package(dir / "link", *read));
  testing::write_file(exe, "another program");
  EXPECT_FALSE(runs_installed_package(exe, *read));
  // A damaged record is no record.
  for (const char* damaged : {"", "{", "[]", R"({"version":"0.2.0","signature":"x"})", R"({"version":1,"signature":"x","sha256":"y"})"}) {
    testing::write_file(installed_release_record(exe), damaged);
    EXPECT_FALSE(read_installed_release(exe)) << damaged;
  }
}

}  // namespace
}  // namespace qv::shell
