// The Windows installer's command lines and placing each package kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "src/updater_windows_installer.hpp"
#include "tests/transfers/transfer_support.hpp"
#include "tests/updater/updater_support.hpp"

namespace qv::shell {
namespace {

std::vector<std::uint8_t> b(std::initializer_list<int> v) { return std::vector<std::uint8_t>(v.begin(), v.end()); }

TEST(WindowsInstallerTest, FlagsByInstallMode) {
  EXPECT_EQ(installer_flags("passive", false), (std::vector<std::string>{"/P", "/R"}));
  // An unset mode behaves as passive.
  EXPECT_EQ(installer_flags("", false), (std::vector<std::string>{"/P", "/R"}));
  EXPECT_EQ(installer_flags("quiet", false), (std::vector<std::string>{"/S", "/R"}));
  // The executable installer gets no flags at all for basicUi, not even /R, while the MSI below
  // gets /qb+.
  EXPECT_TRUE(installer_flags("basicUi", false).empty());
  EXPECT_EQ(installer_flags("passive", true), (std::vector<std::string>{"/passive"}));
  EXPECT_EQ(installer_flags("quiet", true), (std::vector<std::string>{"/quiet"}));
  EXPECT_EQ(installer_flags("basicUi", true), (std::vector<std::string>{"/qb+"}));
}

TEST(WindowsInstallerTest, CommandLinesQuoteEveryElementAndPassOnlyHidden) {
  // A link among the arguments could otherwise add installer switches.
  const std::vector<std::string> args = {"--hidden", "quorvel://invite/x /S /D=C:\\evil"};
  // The link holds /S and /D= after spaces, so passing it on would hand the installer both
  // switches. Only --hidden may come through after /ARGS.
  auto exe = executable_installer_command("C:\\Users\\A B\\Temp\\setup.exe", "passive", args);
  EXPECT_EQ(exe.program, "C:\\Users\\A B\\Temp\\setup.exe");
  EXPECT_EQ(exe.parameters, "/P /R /UPDATE /ARGS --hidden");
  // The program path is a field of its own and stays unquoted despite its space; the package path
  // sits inside the parameters and needs the quotes.
  auto msi = msi_installer_command("C:\\Users\\A B\\p.msi", "passive", args, "C:\\Windows");
  EXPECT_EQ(msi.program, "C:\\Windows\\System32\\msiexec.exe");
  EXPECT_EQ(msi.parameters,
            "/i \"C:\\Users\\A B\\p.msi\" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"--hidden\"");
  // With no Windows directory given, the bare name is used.
  EXPECT_EQ(msi_installer_command("p.msi", "quiet", {}, std::nullopt).program, "msiexec.exe");

}

TEST(WindowsInstallerTest, MsiPropertyEscaping) {
  // The results go inside the quoted LAUNCHAPPARGS value, where a doubled quote stands for one
  // literal quote. A space makes the argument need quoting, and a quote within it becomes four:
  // x"y z turns into ""x""""y z"". In -k=a b only the part after the equals sign is wrapped. An
  // empty argument becomes an empty quoted pair, so it is not lost.
  const std::pair<const char*, const char*> cases[] = {
      {"a", "a"},          {"a b", "\"\"a b\"\""},  {"x\"y z", "\"\"x\"\"\"\"y z\"\""},
      {"-k=a b", "-k=\"\"a b\"\""}, {"", "\"\"\"\""}, {"--hidden", "--hidden"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(escape_msi_argument(in), out) << in;
}

TEST(WindowsInstallerTest, PlacesEachPackageKindAndBuildsItsCommand) {
  testing::TempDir dir;
  const std::vector<std::string> args = {"--hidden"};
  auto exe = prepare_windows_installer(b({'M', 'Z', 1}), dir.path(), "passive", args, std::nullopt);
  // The lines below dereference the result, so the test has to stop here on failure.
  ASSERT_TRUE(exe);
  // Only the extension is pinned, not the name the package is stored under.
  EXPECT_EQ(std::filesystem::path(exe->program).extension(), ".exe");
  EXPECT_EQ(testing::read_file(exe->program), "MZ\x01");
  EXPECT_EQ(exe->parameters, "/P /R /UPDATE /ARGS --hidden");

  testing::TempDir zip_dir;
  // The readme comes first and is passed over; the MSI is written to the directory, and its path
  // there goes into the msiexec parameters.
  auto zip = prepare_windows_installer(testing::zip_archive({{"readme.txt", "hi"}, {"app.msi", "msi bytes"}}), zip_dir.path(),
                                       "passive", args, "C:\\Windows");
  ASSERT_TRUE(zip) << zip.error().message;
  EXPECT_EQ(zip->program, "C:\\Windows\\System32\\msiexec.exe");
  EXPECT_NE(zip->parameters.find((zip_dir / "app.msi").string()), std::string::npos);
  EXPECT_EQ(testing::read_file(zip_dir / "app.msi"), "msi bytes");

  testing::TempDir first_dir;
  // sub/inner.exe is skipped for its folder, and b.exe wins over a.msi by coming earlier, not by
  // its kind.
  auto first = prepare_windows_installer(testing::zip_archive({{"sub/inner.exe", "x"}, {"b.exe", "b"}, {"a.msi", "a"}}),
                                         first_dir.path(), "quiet", {}, std::nullopt);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->program, (first_dir / "b.exe").string());  // archive order, top level only

  testing::TempDir none_dir;
  // Neither a ZIP without an installer nor a Linux executable yields a command.
  EXPECT_FALSE(prepare_windows_installer(testing::zip_archive({{"readme.txt", "hi"}}), none_dir.path(), "passive", {}, std::nullopt));
  EXPECT_FALSE(prepare_windows_installer(b({0x7F, 'E', 'L', 'F'}), none_dir.path(), "passive", {}, std::nullopt));
}

}  // namespace
}  // namespace qv::shell
