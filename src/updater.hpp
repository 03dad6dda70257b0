// The two update commands of the page, check_for_app_update and
// install_app_update, and the update facility's work behind them: building an
// updater from the settings, looking up the newest release, downloading and
// verifying its package, and on Linux replacing the running executable.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/app.hpp"
#include "framework/core/invoke.hpp"
#include "framework/core/json.hpp"
#include "framework/core/result.hpp"
#include "src/transfer_client.hpp"
#include "src/updater_record.hpp"
#include "src/updater_version_probe.hpp"
#include "src/updater_manifest.hpp"

namespace qv::shell {

inline constexpr const char* kUpdaterConfigInvalid = "Updater yapılandırması okunamadı.";
inline constexpr const char* kCheckTimedOut = "Güncelleme kontrolü zaman aşımına uğradı.";
inline constexpr const char* kCheckFailed = "Güncelleme kontrolü yapılamadı.";
inline constexpr const char* kLookupTimedOut = "Güncelleme bilgisi alınırken zaman aşımı oluştu.";
inline constexpr const char* kLookupFailed = "Güncelleme bilgisi alınamadı.";
inline constexpr const char* kNoUpdateNow = "Şu anda yeni bir güncelleme bulunamadı.";
inline constexpr const char* kInstallFailed = "Güncelleme indirilemedi veya kurulamadı.";
// The package could not be placed beside the program for want of disk space.
inline constexpr const char* kInstallNoSpace = "Güncelleme için diskte yeterli boş alan yok.";
inline constexpr const char* kUpdaterProgressEvent = "quorvel://updater-progress";

// This build's packages: the new executable itself.
inline constexpr const char* kUpdateTarget = "linux";
inline constexpr const char* kUpdateArch = "x86_64";
inline constexpr const char* kUpdateBundle = "bin";

// Has `executable` started with `arguments` in this process's place; an error when
// that cannot happen.
using Restarter = std::function<fw::Status(const std::filesystem::path& executable,
                                           const std::vector<std::string>& arguments)>;
// The real one: the application shuts down cleanly (web storage written out)
// and the new program then replaces this process.
fw::Status restart_after_shutdown(fw::App& app, const std::filesystem::path& executable,
                                  const std::vector<std::string>& arguments);

struct UpdaterOptions {
  TransferSettings transfer;  // tests trust their own CA here
  std::chrono::nanoseconds deadline = std::chrono::seconds(12);
  Restarter restart;  // empty: restart_after_shutdown
  std::chrono::milliseconds probe_limit = kProbeLimit;
  // Plain http only to a loopback host, and only in builds for the local service.
  bool local_build;
  UpdaterOptions();
};

struct Updater {
  std::vector<std::string> endpoints;
  std::string pubkey;
  std::string install_mode;
  std::filesystem::path executable;
  std::vector<std::string> arguments;  // without the program path
  Version current;
  TransferSettings transfer;
  bool local_build = false;
  std::chrono::milliseconds probe_limit = kProbeLimit;
  UpdaterRecord record;  // what earlier installs left
};

// https always; http only to 127.0.0.0/8, localhost or [::1] when `local_build`.
bool update_url_allowed(const std::string& url, bool local_build);

// Fails with the cause; the command answers kUpdaterConfigInvalid.
fw::Result<Updater> build_updater(fw::App& app, const UpdaterOptions& options);

struct Release {
  Version version;
  Version current;
  std::optional<std::string> notes;
  std::optional<Timestamp> pub_date;
  PlatformEntry entry;
};

struct CheckOutcome {
  enum class Kind { Newer, NoUpdate, Failed } kind = Kind::Failed;
  Release release;
  std::string cause;
};

// Blocks until the look-up ends; `cancelled` abandons its requests.
CheckOutcome check_release(const Updater& updater, const std::function<bool()>& cancelled = {});

fw::Json serialize_update_info(const Release& release);
// "+123" and "123" are lengths; anything else, or more than 64 bits, is none.
std::optional<std::uint64_t> parse_content_length(const std::optional<std::string>& header);

struct UpdaterProgress {
  std::string kind;
  std::optional<std::string> version;
  std::optional<std::uint64_t> content_length, chunk_length, downloaded_bytes;
};
fw::Json serialize_updater_progress_payload(const UpdaterProgress& progress);

using ChunkCallback = std::function<void(std::size_t length, std::optional<std::uint64_t> content_length)>;
// Downloads, verifies and installs; returns only on failure, or after a
// successful replacement on a platform that restarts itself.
fw::Status download_and_install(const Updater& updater, const Release& release, const ChunkCallback& on_chunk,
                                const std::function<void()>& on_downloaded);

// The command bodies; they block their task.
fw::Result<fw::Json> check_for_app_update(fw::App& app, const UpdaterOptions& options = {});
// The rejection text; none once the new program was started (a real restart
// does not return at all).
std::optional<fw::Error> install_app_update(fw::App& app, const UpdaterOptions& options = {});

bool dispatch_update_command(fw::Invocation& invocation, const UpdaterOptions& options = {});

}  // namespace qv::shell
