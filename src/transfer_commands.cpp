/*
 * Takes a page command through to its answer: dispatch_transfer_command moves the invocation into
 * a runtime task, run_transfer_command reads the arguments and calls the matching body, and answer
 * turns the result into a resolve or a reject. The bodies check the link first, so a refused one
 * causes no dialog, request or file. A download then goes through dialog, request and disk write
 * in that order; an upload builds its whole form before it connects.
 */
#include "transfer_commands.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "framework/core/args.hpp"
#include "src/file_name.hpp"
#include "src/multipart.hpp"
#include "src/web_url.hpp"

namespace qv::shell {

namespace {

fw::Error text(const char* message) { return fw::make_error(message); }

// The mode a new file gets from open(): 0666 less the process's umask, read
// without changing it.
mode_t new_file_mode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  // The value is octal: with the usual umask 0022 the result is 0666 & ~0022 = 0644, with 0077 it
  // is 0600. stoul skips the blank after the colon.
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return 0666 & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  return 0644;
}

// Where the bytes for `path` go: a symbolic link (or a chain of them) is
// followed, so the user's link stays and what it points to is written. None
// for a chain that never ends.
std::optional<std::filesystem::path> follow_links(std::filesystem::path path) {
  // Up to 40 links are followed; the last pass just looks at what the fortieth points to.
  for (int hops = 0; hops <= 40; ++hops) {
    struct stat link{};
    // A path that does not exist ends the walk too, so a new file and the missing target of a
    // dangling link are both accepted.
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    std::error_code error;
    std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) return std::nullopt;
    // A relative target counts from the link's folder, not from the working directory: /a/link
    // pointing to b/c gives /a/b/c.
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return std::nullopt;
}

}  // namespace

std::string upload_failed_text(long status) { return "Dosya yüklenemedi (" + std::to_string(status) + ")."; }

fw::Status open_url_blocking(fw::App& app, const std::string& url) {
  if (auto status = app.url_launcher().open(url); !status) return text(kBrowserLaunchFailed);
  return {};
}

fw::Result<fw::Json> open_external_url(fw::App& app, const std::string& url) {
  auto parsed = parse_web_url(url);
  if (!parsed) return text(kInvalidLink);
  if (!parsed->is_http()) return text(kLinkSchemeRefused);
  fw::Status outcome;
  try {
    outcome = app.runtime().await_blocking([&app, link = parsed->serialization] { return open_url_blocking(app, link); });
  } catch (...) {
    return text(kLinkOpenFailed);
  }
  if (!outcome) return outcome.error();
  return fw::Json(nullptr);
}

fw::Status write_downloaded_file(const std::filesystem::path& chosen, const std::vector<std::uint8_t>& bytes) {
  const auto target = follow_links(chosen);
  if (!target) return fw::make_error("the chosen path is a loop of links");
  const std::filesystem::path& path = *target;
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  // A short name of its own, so any name the target folder takes fits here too.
  std::string temp = (folder / ".quorvel-XXXXXX").string();
  // mkstemp replaces the X's in temp itself, so later uses of temp name the file really created.
  int fd = mkstemp(temp.data());
  if (fd < 0) return fw::make_error("cannot create a file beside the target");
  // Removes the temporary file on each failure after its creation. fd is -1 once closed, so it is
  // not closed twice.
  auto fail = [&](const char* why) {
    if (fd >= 0) close(fd);
    unlink(temp.c_str());
    return fw::make_error(why);
  };
  struct stat existing{};
  // A replaced file keeps its permission bits, 0755 staying 0755. fchmod ignores the umask, so
  // new_file_mode has to take it off beforehand.
  const mode_t mode = stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : new_file_mode();
  if (fchmod(fd, mode) != 0) return fail("cannot set the file's mode");
  std::size_t done = 0;
  // write may take fewer bytes than offered, so the loop goes on from done; a signal before any
  // byte was written just repeats the call. Empty input skips the loop and yields an empty file.
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("write failed");
    done += static_cast<std::size_t>(n);
  }
  // The data must be on disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (fsync(fd) != 0) return fail("fsync failed");
  int closed = close(fd);
  // Linux releases the descriptor even when close reports an error, so fail must not close that
  // number again.
  fd = -1;
  if (closed != 0) return fail("close failed");
  if (std::rename(temp.c_str(), path.c_str()) != 0) return fail("rename failed");
  return {};
}

fw::Result<fw::Json> download_attachment_to_path(fw::App& app, const std::string& url, const std::string& file_name,
                                                 const TransferSettings& settings) {
  auto parsed = parse_web_url(url);
  if (!parsed) return text(kInvalidFileLink);
  if (!parsed->is_http()) return text(kFileSchemeRefused);
  const std::string suggested = sanitize_file_name(file_name);

  std::optional<std::filesystem::path> path;
  try {
    // Two layers: the outer result says whether the dialog worked, the optional inside it whether
    // a path was chosen.
    auto chosen = app.runtime().await_blocking([&app, suggested] { return app.save_dialog().choose(suggested); });
    // A dialog that could not be shown is not the user's cancel.
    if (!chosen) return text(kSaveDialogFailed);
    path = std::move(chosen.value());
  } catch (...) {
    return text(kSaveDialogFailed);
  }
  // A cancel is no error: the page gets null and no request is sent.
  if (!path) return fw::Json(nullptr);

  auto client = build_transfer_client(settings);
  if (!client) return text(kClientBuildFailed);
  TransferRequest request;
  request.method = "GET";
  request.url = *parsed;
  request.read_body_if = [](long status) { return status >= 200 && status <= 299; };
  TransferResponse response = client->send(request);
  if (!response.answered) return text(kDownloadFailed);
  if (response.status < 200 || response.status > 299) return text(kDownloadFailed);
  // Tested before body_read, since an oversized body has not arrived whole either and would
  // otherwise get the read error's text.
  if (response.body_too_large) return text(kDownloadFailed);
  if (!response.body_read) return text(kDownloadReadFailed);

  fw::Status written;
  try {
    written = app.runtime().await_blocking(
        [&path, bytes = std::move(response.body)] { return write_downloaded_file(*path, bytes); });
  } catch (...) {
    return text(kDiskWriteFailed);
  }
  if (!written) return text(kDiskWriteFailed);
  // The page gets the path the user chose, even when a link led the bytes elsewhere.
  return fw::Json(path_to_string(*path));
}

fw::Result<fw::Json> upload_presigned_post(const std::string& url, const Fields& fields, const std::string& file_name,
                                           std::vector<std::uint8_t> file_bytes, const TransferSettings& settings) {
  auto parsed = parse_web_url(url);
  if (!parsed) return text(kInvalidUploadLink);
  if (!parsed->is_http()) return text(kUploadSchemeRefused);

  std::optional<std::string> media_type;
  // The spelling decides before the position: with content-type: a listed ahead of Content-Type:
  // b, b is taken. Of fields with the same spelling the first counts, and other spellings are not
  // looked for.
  for (const char* key : {"Content-Type", "content-type"}) {
    for (const auto& [name, value] : fields)
      if (name == key) {
        media_type = value;
        break;
      }
    if (media_type) break;
  }

  MultipartForm form(make_boundary());
  // The fields keep their order and the file comes last, because S3-style form uploads ignore
  // fields after the file.
  for (const auto& [name, value] : fields)
    if (!form.add_text(name, value)) return text(kUploadFormRefused);
  if (media_type && !is_valid_media_type(*media_type)) return text(kMediaTypeRefused);
  FilePart file{file_name, media_type, std::move(file_bytes)};
  if (!form.add_file("file", std::move(file))) return text(kUploadFormRefused);

  auto client = build_transfer_client(settings);
  if (!client) return text(kClientBuildFailed);
  TransferRequest request;
  request.method = "POST";
  request.url = *parsed;
  // The pieces are views, so form has to live until send returns.
  request.body = form.body();
  // The storage's answer body says nothing the page needs.
  request.read_body_if = [](long) { return false; };
  TransferResponse response = client->send(request);
  if (!response.answered) return text(kStorageUnreachable);
  if (response.status >= 200 && response.status <= 299) return fw::Json(nullptr);
  if (response.status == 413) return text(kUploadTooLarge);
  if (response.status == 404) return text(kStorageNotReady);
  return fw::make_error(upload_failed_text(response.status));
}

namespace {

void answer(fw::Invocation& invocation, fw::Result<fw::Json> outcome) {
  if (outcome)
    invocation.responder->resolve(std::move(outcome.value()));
  else
    invocation.responder->reject(outcome.error().message);
}

void run_transfer_command(fw::Invocation& invocation, const TransferSettings& settings) {
  fw::ArgReader args(invocation);
  fw::App& app = *invocation.app;
  if (invocation.command == "open_external_url") {
    auto url = args.text("url");
    if (!url) return;
    answer(invocation, open_external_url(app, *url));
  } else if (invocation.command == "download_attachment_to_path") {
    auto url = args.text("url");
    if (!url) return;
    auto file_name = args.text("fileName");
    if (!file_name) return;
    answer(invocation, download_attachment_to_path(app, *url, *file_name, settings));
  } else {
    auto url = args.text("url");
    if (!url) return;
    auto fields = args.text_map("fields");
    if (!fields) return;
    auto file_name = args.text("fileName");
    if (!file_name) return;
    auto bytes = args.bytes("fileBytes");
    if (!bytes) return;
    answer(invocation, upload_presigned_post(*url, *fields, *file_name, std::move(*bytes), settings));
  }
}

}  // namespace

bool dispatch_transfer_command(fw::Invocation& invocation, const TransferSettings& settings) {
  const std::string& name = invocation.command;
  if (name != "open_external_url" && name != "download_attachment_to_path" && name != "upload_presigned_post")
    return false;
  // Taken before the move below, which leaves the caller's invocation emptied; a false return
  // leaves it untouched.
  fw::App& app = *invocation.app;
  // The task owns the invocation and answers it; nobody waits for the task.
  app.runtime().spawn([invocation = std::move(invocation), settings]() mutable {
    try {
      run_transfer_command(invocation, settings);
    } catch (...) {
      // Whatever went wrong, the page's call must not stay pending.
      const char* fallback = invocation.command == "open_external_url"           ? kLinkOpenFailed
                             : invocation.command == "download_attachment_to_path" ? kDownloadFailed
                                                                                   : kStorageUnreachable;
      invocation.responder->reject(fallback);
    }
  });
  return true;
}

}  // namespace qv::shell
