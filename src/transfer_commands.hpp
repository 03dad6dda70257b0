// The three transfer commands of the page: opening an outside link in the
// default browser, saving an attachment where the user chooses, and uploading a
// file to object storage with a presigned form. Each runs as a task of the
// application's runtime and answers the page itself, with null, a value, or one
// Turkish text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/app.hpp"
#include "framework/core/invoke.hpp"
#include "framework/core/json.hpp"
#include "framework/core/result.hpp"
#include "src/transfer_client.hpp"

namespace qv::shell {

// open_external_url
inline constexpr const char* kInvalidLink = "Geçersiz bağlantı.";
inline constexpr const char* kLinkSchemeRefused = "Yalnızca http veya https bağlantıları açılabilir.";
inline constexpr const char* kBrowserLaunchFailed = "Varsayılan tarayıcı başlatılamadı.";
inline constexpr const char* kLinkOpenFailed = "Bağlantı açılamadı.";
// download_attachment_to_path
inline constexpr const char* kInvalidFileLink = "Geçersiz dosya bağlantısı.";
inline constexpr const char* kFileSchemeRefused = "Yalnızca http veya https dosyaları indirilebilir.";
inline constexpr const char* kSaveDialogFailed = "Kaydetme penceresi açılamadı.";
inline constexpr const char* kDownloadFailed = "Dosya indirilemedi.";
inline constexpr const char* kDownloadReadFailed = "Dosya verisi okunamadı.";
inline constexpr const char* kDiskWriteFailed = "Dosya diske yazılamadı.";
// upload_presigned_post
inline constexpr const char* kInvalidUploadLink = "Geçersiz yükleme bağlantısı.";
inline constexpr const char* kUploadSchemeRefused = "Yalnızca http veya https yükleme bağlantıları desteklenir.";
inline constexpr const char* kMediaTypeRefused = "Dosya türü yükleme isteğine eklenemedi.";
inline constexpr const char* kUploadFormRefused = "Yükleme formu hazırlanamadı.";
inline constexpr const char* kStorageUnreachable = "Dosya depolama servisine güvenli bağlantı kurulamadı.";
inline constexpr const char* kUploadTooLarge = "Dosya boyutu izin verilen sınırı aşıyor.";
inline constexpr const char* kStorageNotReady = "Dosya depolama alanı hazır değil.";
std::string upload_failed_text(long status);  // "Dosya yüklenemedi (403)."

using Fields = std::vector<std::pair<std::string, std::string>>;

// The command bodies. They block their caller (a task of the runtime) and move
// their own blocking steps to the runtime's blocking pool.
fw::Result<fw::Json> open_external_url(fw::App& app, const std::string& url);
fw::Result<fw::Json> download_attachment_to_path(fw::App& app, const std::string& url, const std::string& file_name,
                                                 const TransferSettings& settings = {});
fw::Result<fw::Json> upload_presigned_post(const std::string& url, const Fields& fields, const std::string& file_name,
                                           std::vector<std::uint8_t> file_bytes, const TransferSettings& settings = {});

// Blocking steps.
fw::Status open_url_blocking(fw::App& app, const std::string& url);
// Writes a temporary file beside `path` and renames it over the target, so a
// failed write never leaves the target damaged. A path that is a symbolic link
// is written through: the link stays, what it points to is replaced.
fw::Status write_downloaded_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// Starts the transfer command named by the invocation as a task that owns it;
// false for any other name.
bool dispatch_transfer_command(fw::Invocation& invocation, const TransferSettings& settings = {});

}  // namespace qv::shell
