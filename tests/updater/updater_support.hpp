// What the updater tests share: minisign key pairs and signatures made with
// libsodium, and the application on the headless backend with the update
// facility configured and the update commands dispatched under test options.
#pragma once

#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/core/app.hpp"
#include "framework/headless/headless.hpp"
#include "src/updater.hpp"

namespace qv::shell::testing {

std::string b64(const std::string& bytes);
// The bytes of `s`, as the updater takes a package.
inline std::span<const std::uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The SHA-256 of a program's bytes, or of the file that holds them: what
// "the same program" means here, and short to print when it is not.
inline std::string digest(const std::string& program) { return sha256_hex(bytes(program)); }
std::string file_digest(const std::filesystem::path& path);

struct TestKey {
  std::string id;  // 8 bytes
  std::string public_key, secret_key;
  static TestKey generate();
  std::string public_file_b64() const;  // what the pubkey setting holds
  // base64 of a .minisig file; `hashed` picks "ED" over "Ed".
  std::string sign_b64(const std::string& message, bool hashed = true,
                       const std::string& trusted_comment = "timestamp:0\tfile:package") const;
};

// A package of `size` bytes that starts with the running program's own first
// bytes (its ELF header and program headers), with its machine field set to
// `machine` when one is given (62 is x86-64, 183 AArch64).
std::string elf_package(std::size_t size, std::optional<std::uint16_t> machine = std::nullopt);

// A ZIP archive of these files (name, content), in this order.
std::vector<std::uint8_t> zip_archive(const std::vector<std::pair<std::string, std::string>>& files);

// A copy of the stand-in program (stand_in_program.cpp) that reports `version`
// and behaves as `behaviour` says when started.
std::string stand_in(const std::string& version, const std::string& behaviour = "ready");
// The program cut short inside what the loader maps, as a broken download or
// `head -c` leaves it: its header is whole, its code is not.
std::string truncated(const std::string& program);
// The first of the system's copies of libz.so.1: a real x86-64 shared object.
std::string system_shared_object();

// The minisign tool with a key pair made for the test (no password).
class MinisignTool {
 public:
  MinisignTool();
  ~MinisignTool();
  std::string public_file_b64() const;  // what the pubkey setting holds
  // base64 of the .minisig file `minisign -S` writes for `package`; `legacy`
  // adds -l (the "Ed" form over the bytes themselves).
  std::string sign_b64(const std::string& package, bool legacy, const std::string& trusted_comment) const;

 private:
  std::filesystem::path dir_;
};

struct UpdateAnswer {
  bool ok = false;
  fw::Json value;
};

class UpdaterApp {
 public:
  // `endpoints` and `pubkey` become the update facility's settings.
  UpdaterApp(fw::Json endpoints, std::string pubkey, UpdaterOptions options, std::filesystem::path exe = "/proc/self/exe",
             std::vector<std::string> argv = {"quorvel"});
  ~UpdaterApp();
  fw::App& app() { return *app_; }
  // A command of it never answered: its runtime would wait for that task for
  // ever, so the application is never destroyed.
  void abandon() { abandoned_ = true; }
  std::future<UpdateAnswer> start(const std::string& command);
  std::vector<std::string> events() const;  // payloads as sent, in order
  struct RestartCall {
    std::filesystem::path exe;
    std::vector<std::string> args;
  };
  std::vector<RestartCall> restarts() const;

 private:
  // Shared with the application's callbacks, which may outlive an abandoned one.
  struct Seen {
    std::mutex m;
    std::vector<std::string> events;
    std::vector<RestartCall> restarts;
  };
  std::shared_ptr<Seen> seen_ = std::make_shared<Seen>();
  std::unique_ptr<fw::App> app_;
  bool abandoned_ = false;
};

}  // namespace qv::shell::testing
