// Only a program for this machine passes the ELF check.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>

#include "src/updater_elf.hpp"
#include "tests/updater/updater_support.hpp"

namespace qv::shell {
namespace {

TEST(ElfCheckTest, AProgramOnlyForThisMachine) {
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

}  // namespace
}  // namespace qv::shell
