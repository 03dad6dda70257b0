#include "updater_support.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "framework/core/facilities/updater.hpp"
#include "tests/transfers/transfer_support.hpp"

namespace qv::shell::testing {

std::string file_digest(const std::filesystem::path& path) { return digest(read_file(path)); }


std::string b64(const std::string& bytes) {
  // The encoded length counts the closing NUL: three bytes need 4 characters and the NUL, so the
  // buffer is 5 long and the result 4.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::string elf_package(std::size_t size, std::optional<std::uint16_t> machine) {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  // The filler stays wherever the read falls short, so a size beyond the running file still gives
  // a package of that size.
  std::string package(size, 'x');
  in.read(package.data(), static_cast<std::streamsize>(size));
  if (machine) {
    // Byte 5 of an ELF header is 1 for little-endian, and the two-byte machine field is at 18. For
    // 183 in that order, byte 18 becomes 0xB7 and byte 19 becomes 0. A package given a machine
    // must hold at least 20 bytes.
    const bool little = package[5] == 1;
    package[little ? 18 : 19] = static_cast<char>(*machine & 0xff);
    package[little ? 19 : 18] = static_cast<char>(*machine >> 8);
  }
  return package;
}

namespace {
// A file that cannot be opened reads as empty; the size check in stand_in() catches that.
std::string whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
}  // namespace

std::vector<std::uint8_t> zip_archive(const std::vector<std::pair<std::string, std::string>>& files) {
  // The whole archive has to fit in this 1 MiB. libarchive writes straight into the buffer, so it
  // must not be resized before the archive is closed.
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
  // Closing writes the ZIP's central directory, so `used` is final only after this.
  archive_write_close(a);
  archive_write_free(a);
  out.resize(used);
  return out;
}

std::string stand_in(const std::string& version, const std::string& behaviour) {
  std::string program = whole_file(QV_STAND_IN);
  if (program.size() < 64) ADD_FAILURE() << "no stand-in program at " << QV_STAND_IN;
  return program + "\nstand-in " + version + " " + behaviour + "\n";
}

std::string truncated(const std::string& program) {
  // 64-bit little-endian ELF: the end of the last loaded segment's file bytes.
  auto word = [&](std::size_t at, std::size_t size) {
    // Lowest byte first: 0x38 0x00 reads as 56. The cast to unsigned char keeps bytes above 0x7F
    // from being sign-extended over the others.
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < size; ++i) v |= std::uint64_t{static_cast<unsigned char>(program[at + i])} << (8 * i);
    return v;
  };
  const std::uint64_t table = word(32, 8), entry = word(54, 2), entries = word(56, 2);
  std::uint64_t loaded = 0;
  for (std::uint64_t i = 0; i < entries; ++i) {
    const std::size_t at = static_cast<std::size_t>(table + i * entry);
    // Type 1 is a loadable segment; its file offset is at 8 and its file size at 32. Segments
    // ending at 12288 and 36864 give 36864, so the cut falls at 18432.
    if (word(at, 4) == 1) loaded = std::max(loaded, word(at + 8, 8) + word(at + 32, 8));
  }
  // With at least 8192 bytes loaded, the half that is kept is 4096 or more, well past the 64-byte
  // ELF header.
  if (loaded < 8192) ADD_FAILURE() << "no loaded segments";
  return program.substr(0, static_cast<std::size_t>(loaded / 2));
}

std::string system_shared_object() {
  for (const char* path : {"/lib/x86_64-linux-gnu/libz.so.1", "/usr/lib/x86_64-linux-gnu/libz.so.1", "/usr/lib64/libz.so.1"})
    if (std::filesystem::exists(path)) return whole_file(path);
  ADD_FAILURE() << "no libz.so.1";
  return {};
}

namespace {
void run_tool(const std::string& command) {
  // Input comes from /dev/null, so a tool that prompts reads end of file instead of holding up the
  // test run.
  if (std::system((command + " >/dev/null 2>&1 </dev/null").c_str()) != 0) ADD_FAILURE() << "failed: " << command;
}
// Works for paths that contain no single quote.
std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }
}  // namespace

MinisignTool::MinisignTool() {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
  char name[] = "/tmp/qv-minisign-XXXXXX";
  dir_ = mkdtemp(name);
  run_tool("minisign -G -W -p " + quoted(dir_ / "key.pub") + " -s " + quoted(dir_ / "key.sec"));
}

MinisignTool::~MinisignTool() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(dir_, ec);
}

std::string MinisignTool::public_file_b64() const { return b64(whole_file(dir_ / "key.pub")); }

std::string MinisignTool::sign_b64(const std::string& package, bool legacy, const std::string& trusted_comment) const {
  const auto file = dir_ / "package";
  {
    // The inner scope closes the stream, so the package is fully on disk before minisign reads it.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << package;
  }
  // Otherwise a failed run could hand back the signature of the previous package.
  std::filesystem::remove(dir_ / "package.minisig");
  // The trusted comment goes to the shell in single quotes, so it must contain none.
  run_tool("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + quoted(dir_ / "key.sec") + " -m " +
           quoted(file) + " -x " + quoted(dir_ / "package.minisig") + " -t '" + trusted_comment + "'");
  return b64(whole_file(dir_ / "package.minisig"));
}

TestKey TestKey::generate() {
  // A repeated call returns 1, which is fine; only a negative result is a failure.
  if (sodium_init() < 0) ADD_FAILURE() << "libsodium";
  TestKey k;
  k.id.resize(8);
  randombytes_buf(k.id.data(), 8);
  k.public_key.resize(crypto_sign_PUBLICKEYBYTES);
  k.secret_key.resize(crypto_sign_SECRETKEYBYTES);
  crypto_sign_keypair(reinterpret_cast<unsigned char*>(k.public_key.data()),
                      reinterpret_cast<unsigned char*>(k.secret_key.data()));
  return k;
}

std::string TestKey::public_file_b64() const {
  // The inner base64 covers 2 + 8 + 32 = 42 bytes, which makes 56 characters.
  return b64("untrusted comment: test key\n" + b64("Ed" + id + public_key) + "\n");
}

namespace {
std::string detached(const std::string& message, const std::string& secret) {
  std::string sig(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       reinterpret_cast<const unsigned char*>(secret.data()));
  return sig;
}
}  // namespace

std::string TestKey::sign_b64(const std::string& message, bool hashed, const std::string& trusted_comment) const {
  std::string signed_bytes = message;
  // The hashed form signs the 64-byte BLAKE2b digest of the message in place of the message.
  if (hashed) {
    std::string digest(crypto_generichash_BYTES_MAX, '\0');
    crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(),
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(), nullptr, 0);
    signed_bytes = digest;
  }
  const std::string sig = detached(signed_bytes, secret_key);
  // The second signature covers the first one and the trusted comment, so changing either breaks
  // it.
  const std::string global = detached(sig + trusted_comment, secret_key);
  return b64("untrusted comment: signature\n" + b64(std::string(hashed ? "ED" : "Ed") + id + sig) +
             "\ntrusted comment: " + trusted_comment + "\n" + b64(global) + "\n");
}

UpdaterApp::UpdaterApp(fw::Json endpoints, std::string pubkey, UpdaterOptions options, std::filesystem::path exe,
                       std::vector<std::string> argv) {
  // Replaces any restart the caller set, and must come before the handler below copies the
  // options.
  options.restart = [seen = seen_](const std::filesystem::path& e, const std::vector<std::string>& args) {
    std::lock_guard lock(seen->m);
    seen->restarts.push_back({e, args});
    return fw::Status{};
  };
  auto builder = fw::Builder::default_builder();
  builder.facility(std::make_unique<fw::UpdaterFacility>());
  builder.invoke_handler([options](fw::Invocation& invocation) { return dispatch_update_command(invocation, options); });
  fw::Context context;
  // The running version in every test that uses this class.
  context.package.version = fw::SemanticVersion{0, 1, 5, "", ""};
  context.plugins = fw::Json::object();
  context.plugins["updater"] = {{"endpoints", std::move(endpoints)}, {"pubkey", pubkey},
                                {"windows", {{"installMode", "passive"}}}};
  auto built = builder.build(std::make_unique<fw::headless::HeadlessBackend>(), std::move(context),
                             fw::ProcessInfo{std::move(argv), std::move(exe)});
  if (!built) {
    ADD_FAILURE() << built.error().message;
    return;
  }
  app_ = std::move(built.value());
  auto listened =
      app_->events().listen(kUpdaterProgressEvent, {}, [seen = seen_](std::string_view, const fw::Json& payload) {
        std::lock_guard lock(seen->m);
        seen->events.push_back(fw::dump_json(payload));
      });
  if (!listened) ADD_FAILURE() << "listen";
}

UpdaterApp::~UpdaterApp() {
  if (abandoned_) (void)app_.release();
}

std::future<UpdateAnswer> UpdaterApp::start(const std::string& command) {
  // Shared with the responder, so the promise outlives this function when the answer comes later.
  // It takes one answer; a second set_value would throw.
  auto promise = std::make_shared<std::promise<UpdateAnswer>>();
  auto future = promise->get_future();
  fw::Invocation invocation;
  invocation.command = command;
  invocation.args = fw::Json::object();
  invocation.window_label = "main";
  invocation.origin = fw::headless::kOrigin;
  invocation.responder = std::make_shared<fw::Responder>(
      [promise](bool ok, fw::Json value) { promise->set_value(UpdateAnswer{ok, std::move(value)}); });
  app_->handle_invoke(std::move(invocation));
  return future;
}

std::vector<std::string> UpdaterApp::events() const {
  std::lock_guard lock(seen_->m);
  return seen_->events;
}

std::vector<UpdaterApp::RestartCall> UpdaterApp::restarts() const {
  std::lock_guard lock(seen_->m);
  return seen_->restarts;
}

}  // namespace qv::shell::testing
