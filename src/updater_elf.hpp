// Whether an update package is a program this machine can start, read from
// its ELF header, before anything is replaced.
#pragma once

#include <cstdint>
#include <span>

namespace qv::shell {

// Whether `package` is an ELF program this machine can start: the same class,
// byte order and machine as `running` (the running program's own first bytes),
// and an executable: fixed-address, or position-independent with a program
// interpreter. A shared object is no program, however it is signed.
bool elf_runs_like(std::span<const std::uint8_t> package, std::span<const std::uint8_t> running);
// The same, against the running program itself.
bool runs_on_this_machine(std::span<const std::uint8_t> package);

}  // namespace qv::shell
