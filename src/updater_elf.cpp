#include "updater_elf.hpp"

#include <algorithm>
#include <fstream>
#include <optional>

namespace qv::shell {

namespace {

struct ElfIdentity {
  std::uint8_t elf_class = 0, data = 0;
  std::uint16_t type = 0, machine = 0;
  bool interpreter = false;  // a PT_INTERP program header within the bytes
};

// The fields of an ELF header that decide where it runs; nothing for what is
// no whole ELF header.
std::optional<ElfIdentity> elf_identity(std::span<const std::uint8_t> b) {
  if (b.size() < 20 || !std::equal(b.begin(), b.begin() + 4, "\x7f" "ELF")) return std::nullopt;
  ElfIdentity id{b[4], b[5]};
  const std::size_t header_size = id.elf_class == 1 ? 52 : id.elf_class == 2 ? 64 : 0;
  if (header_size == 0 || b.size() < header_size || (id.data != 1 && id.data != 2)) return std::nullopt;
  auto half = [&](std::size_t at) {
    return static_cast<std::uint16_t>(id.data == 1 ? b[at] | b[at + 1] << 8 : b[at] << 8 | b[at + 1]);
  };
  auto word = [&](std::size_t at, std::size_t size) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < size; ++i) v |= std::uint64_t{b[id.data == 1 ? at + i : at + size - 1 - i]} << (8 * i);
    return v;
  };
  id.type = half(16);
  id.machine = half(18);
  const bool wide = id.elf_class == 2;
  const std::uint64_t table = word(wide ? 32 : 28, wide ? 8 : 4);
  const std::uint16_t entry_size = half(wide ? 54 : 42), entries = half(wide ? 56 : 44);
  constexpr std::uint32_t kInterpreter = 3;
  for (std::uint64_t i = 0; entry_size >= 4 && i < entries; ++i) {
    const std::uint64_t at = table + i * entry_size;
    if (table > b.size() || at > b.size() - 4) break;
    if (word(static_cast<std::size_t>(at), 4) == kInterpreter) id.interpreter = true;
  }
  return id;
}

constexpr std::uint16_t kElfExecutable = 2, kElfSharedObject = 3;

}  // namespace

bool elf_runs_like(std::span<const std::uint8_t> package, std::span<const std::uint8_t> running) {
  auto p = elf_identity(package);
  auto r = elf_identity(running);
  if (!p || !r) return false;
  // A position-independent executable names its loader; a shared object,
  // the same type otherwise, has none and crashes when started.
  if (p->type != kElfExecutable && !(p->type == kElfSharedObject && p->interpreter)) return false;
  return p->elf_class == r->elf_class && p->data == r->data && p->machine == r->machine;
}

bool runs_on_this_machine(std::span<const std::uint8_t> package) {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  std::uint8_t header[64] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  return in.gcount() > 0 && elf_runs_like(package, {header, static_cast<std::size_t>(in.gcount())});
}

}  // namespace qv::shell
