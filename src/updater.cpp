/*
 * Finds a newer release, installs it over the running program and restarts. Both commands run as
 * runtime tasks: build_updater collects settings, version and the stored record, and
 * check_with_deadline runs check_release, which asks the endpoints in turn. An install repeats
 * this look-up, then download_and_install verifies, stages, probes and replaces, in that order, so
 * the old program stays until the new one has passed. The record links separate runs: it is
 * written after an install or a refusal, and check_release reads it to avoid repeating either.
 * g_installing keeps installs within one process apart.
 */
#include "updater.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <sodium.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <future>
#include <memory>

#include "context/build_settings.hpp"
#include "framework/core/facilities/updater.hpp"
#include "framework/core/log.hpp"
#include "src/updater_elf.hpp"
#include "src/updater_package_kind.hpp"
#include "src/updater_record.hpp"
#include "src/updater_relaunch.hpp"
#include "src/updater_replace.hpp"
#include "src/updater_version_probe.hpp"
#include "src/updater_minisign.hpp"
#include "src/web_url.hpp"

namespace qv::shell {

namespace {

constexpr const char* kUserAgent = "quorvel-updater/1.0";

void warn(const std::string& text) { fw::log::warn("app_lib", text); }

// A loopback address as a number (127.0.0.0/8, ::1) or `localhost`; a name that
// merely starts like one ("127.evil.invalid") is some other host.
bool is_loopback_host(const std::string& host) {
  if (host == "localhost") return true;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    in6_addr v6{};
    return inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
  }
  in_addr v4{};
  return inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

// Every redirect hop meets the same rule as the first address.
std::function<bool(const WebUrl&)> hops_allowed(const Updater& updater) {
  // The flag is copied, so the check does not depend on the updater staying alive.
  return [local_build = updater.local_build](const WebUrl& next) {
    return update_url_allowed(next.serialization, local_build);
  };
}

}  // namespace

UpdaterOptions::UpdaterOptions() : local_build(std::string_view(ctx::kServiceTarget) == "local") {}

// Success means the restart was requested, not that the new program runs.
fw::Status restart_after_shutdown(fw::App& app, const std::filesystem::path& executable,
                                  const std::vector<std::string>& arguments) {
  // Checked now, while the page can still be told; the start itself comes after shutdown.
  if (access(executable.c_str(), X_OK) != 0) return fw::Error{"the new program is not executable"};
  app.restart({executable, arguments});
  return {};
}

bool update_url_allowed(const std::string& url, bool local_build) {
  auto parsed = parse_web_url(url);
  if (!parsed) return false;
  if (parsed->scheme == "https") return true;
  return local_build && parsed->scheme == "http" && is_loopback_host(parsed->host);
}

fw::Result<Updater> build_updater(fw::App& app, const UpdaterOptions& options) {
  auto invalid = [](const std::string& cause) {
    warn("updater configuration invalid: " + cause);
    return fw::Error{kUpdaterConfigInvalid};
  };
  auto* facility = app.facility<fw::UpdaterFacility>();
  if (!facility) return invalid("no update facility");
  const fw::Json& s = facility->settings();
  Updater u;
  if (!s.is_object() || !s.contains("endpoints") || !s["endpoints"].is_array()) return invalid("no endpoint list");
  for (const auto& e : s["endpoints"]) {
    if (!e.is_string()) return invalid("an endpoint is not text");
    // One bad endpoint refuses the whole list. The address is tested with its placeholders still
    // in it, so check_release tests it again once they are filled.
    if (!update_url_allowed(e.get<std::string>(), options.local_build))
      return invalid("endpoint " + e.get<std::string>() + " is not https");
    u.endpoints.push_back(e.get<std::string>());
  }
  if (u.endpoints.empty()) return invalid("no endpoint");
  if (s.contains("pubkey")) {
    if (!s["pubkey"].is_string()) return invalid("pubkey is not text");
    u.pubkey = s["pubkey"].get<std::string>();
  }
  u.install_mode = "passive";
  if (s.contains("windows") && s["windows"].is_object() && s["windows"].contains("installMode") &&
      s["windows"]["installMode"].is_string())
    u.install_mode = s["windows"]["installMode"].get<std::string>();
  const auto& process = app.process();
  if (process.exe_path.empty()) return invalid("the running program's location is unknown");
  u.executable = process.exe_path;
  if (process.argv.size() > 1) u.arguments.assign(process.argv.begin() + 1, process.argv.end());
  const auto& v = app.context().package.version;
  // Put together in semantic version order: 1.4.0 with pre-release beta.2 and build 7 gives
  // 1.4.0-beta.2+7.
  std::string version = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  if (!v.pre_release.empty()) version += "-" + v.pre_release;
  if (!v.build.empty()) version += "+" + v.build;
  auto current = parse_version(version);
  if (!current) return invalid("the running version is not a semantic version");
  u.current = *current;
  u.transfer = options.transfer;
  u.local_build = options.local_build;
  u.probe_limit = options.probe_limit;
  u.record = read_updater_record(u.executable);
  return u;
}

namespace {

// The same package of the same release is what this program already is: one
// publishing mistake must not make every client install it on every start.
// The package is known by its bytes: the offered signature must verify over
// the program on disk, so signing it anew, in either of minisign's forms or
// with another trusted comment, is still the same release.
bool was_installed_already(const Updater& updater, const Version& version, const PlatformEntry& entry) {
  const auto& installed = updater.record.installed;
  // The cheap comparison comes first, so the program is read from disk just when the recorded
  // version matches. No record, or a program that cannot be read, counts as not installed.
  if (!installed || installed->version != format_version(version)) return false;
  std::ifstream in(updater.executable, std::ios::binary);
  if (!in) return false;
  const std::vector<std::uint8_t> program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The digest shows the file is still the one recorded; the signature then shows the offered
  // package has those same bytes.
  return !in.bad() && sha256_hex(program) == installed->sha256 &&
         verify_minisign(program, entry.signature, updater.pubkey);
}

std::optional<std::vector<std::uint8_t>> from_hex(const std::string& hex) {
  std::vector<std::uint8_t> out(hex.size() / 2);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, sodium_hex2bin stops at the first character that is no hex digit and
  // still returns 0, so end must be compared as well: 0aff gives two bytes, 0azz is refused. Empty
  // text gives an empty vector, not nullopt.
  if (sodium_hex2bin(out.data(), out.size(), hex.c_str(), hex.size(), nullptr, &length, &end) != 0 ||
      end != hex.c_str() + hex.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

// The release that could not be installed is offered again, as the same
// package: its signature is the one seen then, or (hashed form) it verifies
// over the digest kept of it. A legacy signature made anew cannot be told
// apart without the bytes; the download then finds it by its digest.
bool failed_before(const Updater& updater, const Version& version, const PlatformEntry& entry) {
  const auto& failed = updater.record.failed;
  if (!failed || failed->version != format_version(version)) return false;
  const auto offered = package_signature(entry.signature);
  // Two empty optionals compare equal, so offered is tested first; otherwise two unreadable
  // signatures would pass for the same package.
  if (offered && offered == package_signature(failed->signature)) return true;
  const auto digest = from_hex(failed->blake2b);
  // An empty digest means there is nothing to verify against, so it does not count as a match.
  return digest && !digest->empty() && verify_minisign_digest(*digest, entry.signature, updater.pubkey);
}

}  // namespace

CheckOutcome check_release(const Updater& updater, const std::function<bool()>& cancelled) {
  CheckOutcome outcome;
  std::optional<std::string> last_failure;
  std::optional<Manifest> manifest;
  const std::string current = format_version(updater.current);
  // The first endpoint with a valid manifest decides, even if a later one knows a newer release. A
  // refused address or failed request moves on to the next and leaves its text in last_failure.
  for (const auto& endpoint : updater.endpoints) {
    const std::string url_text = substitute_endpoint(endpoint, current, kUpdateTarget, kUpdateArch, kUpdateBundle);
    auto url = parse_web_url(url_text);
    // Checked after the placeholders are filled, since the inserted text is part of the final
    // address.
    if (!url || !update_url_allowed(url_text, updater.local_build)) {
      last_failure = "endpoint " + url_text + " refused";
      continue;
    }
    auto client = build_transfer_client(updater.transfer);
    if (!client) {
      last_failure = "no HTTP client";
      continue;
    }
    TransferRequest request;
    request.url = *url;
    request.accept = "application/json";
    request.user_agent = kUserAgent;
    request.read_body_if = [](long status) { return status >= 200 && status <= 299 && status != 204; };
    request.cancelled = cancelled;
    request.redirect_allowed = hops_allowed(updater);
    TransferResponse response = client->send(request);
    if (!response.answered) {
      last_failure = "request to " + url_text + " failed";
      continue;
    }
    // Passed over without a cause: if every endpoint answers this way, the general text below is
    // used.
    if (response.status < 200 || response.status > 299) continue;
    // 204 means there is no update and ends the search; later endpoints are not asked.
    if (response.status == 204) {
      outcome.kind = CheckOutcome::Kind::NoUpdate;
      return outcome;
    }
    if (!response.body_read) {
      last_failure = "the manifest from " + url_text + " could not be read";
      continue;
    }
    auto parsed = parse_manifest(std::string_view(reinterpret_cast<const char*>(response.body.data()), response.body.size()));
    if (!parsed) {
      last_failure = parsed.error().message;
      continue;
    }
    manifest = std::move(parsed.value());
    break;
  }
  if (!manifest) {
    outcome.cause = last_failure.value_or("no valid release manifest could be fetched");
    return outcome;
  }
  const bool newer = is_newer(manifest->version, updater.current);
  // The entry is looked up before acting on the version.
  auto entry = select_entry(*manifest, platform_keys(kUpdateTarget, kUpdateArch, kUpdateBundle));
  // A manifest lacking this platform is a failure even when its version is not newer, so it is not
  // mistaken for being up to date.
  if (!entry) {
    outcome.cause = "the manifest has no package for this platform";
    return outcome;
  }
  if (!newer) {
    outcome.kind = CheckOutcome::Kind::NoUpdate;
    return outcome;
  }
  // Reached for a newer version only, so an ordinary check does not read and hash the program
  // file.
  if (was_installed_already(updater, manifest->version, *entry)) {
    warn("updater: release " + format_version(manifest->version) + " was installed already, yet the program reports " +
         current + "; it is not installed again");
    outcome.kind = CheckOutcome::Kind::NoUpdate;
    return outcome;
  }
  if (failed_before(updater, manifest->version, *entry)) {
    warn("updater: release " + format_version(manifest->version) +
         " could not be installed before; it is not tried again until another package is offered");
    outcome.kind = CheckOutcome::Kind::NoUpdate;
    return outcome;
  }
  outcome.kind = CheckOutcome::Kind::Newer;
  outcome.release = {manifest->version, updater.current, manifest->notes, manifest->pub_date, *entry};
  return outcome;
}

fw::Json serialize_update_info(const Release& r) {
  fw::Json j = fw::Json::object();
  j["version"] = format_version(r.version);
  j["currentVersion"] = format_version(r.current);
  j["notes"] = r.notes ? fw::Json(*r.notes) : fw::Json(nullptr);
  j["pubDate"] = r.pub_date ? fw::Json(format_pub_date(*r.pub_date)) : fw::Json(nullptr);
  return j;
}

// Accepts digits with one optional leading plus: +42 gives 42. A missing or empty header, a lone
// plus, a space or any other character gives nullopt, which the progress event shows as null.
std::optional<std::uint64_t> parse_content_length(const std::optional<std::string>& header) {
  if (!header) return std::nullopt;
  std::string_view s = *header;
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so v never wraps. The largest value, 18446744073709551615,
    // passes; with 6 as the last digit the limit drops to 1844674407370955160, below the v
    // reached, and the header is refused.
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

fw::Json serialize_updater_progress_payload(const UpdaterProgress& p) {
  // 0 stays 0 and only an absent number becomes null, so the page can tell nothing yet from not
  // known.
  auto number = [](const std::optional<std::uint64_t>& n) { return n ? fw::Json(*n) : fw::Json(nullptr); };
  fw::Json j = fw::Json::object();
  j["kind"] = p.kind;
  j["version"] = p.version ? fw::Json(*p.version) : fw::Json(nullptr);
  j["contentLength"] = number(p.content_length);
  j["chunkLength"] = number(p.chunk_length);
  j["downloadedBytes"] = number(p.downloaded_bytes);
  return j;
}

namespace {

// Runs the look-up on its own task and races it against the deadline. A
// finished look-up wins even when the deadline has passed meanwhile.
std::optional<CheckOutcome> check_with_deadline(fw::App& app, const Updater& updater, std::chrono::nanoseconds limit) {
  // Taken before the task starts, so a delay in starting it counts too; the steady clock ignores
  // changes of the system time.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  // Shared with the task, which can outlive this call after a time-out; for the same reason the
  // updater is captured as a copy.
  auto promise = std::make_shared<std::promise<CheckOutcome>>();
  auto future = promise->get_future();
  app.runtime().spawn([promise, cancelled, updater] {
    try {
      promise->set_value(check_release(updater, [cancelled] { return cancelled->load(); }));
    } catch (...) {
      // Without this the future would not become ready, and the caller would report a time-out
      // instead of a failure.
      CheckOutcome failed;
      failed.cause = "the look-up failed unexpectedly";
      promise->set_value(failed);
    }
  });
  if (future.wait_until(deadline) == std::future_status::ready) return future.get();
  // Its requests notice this and stop; its late result goes nowhere.
  cancelled->store(true);
  return std::nullopt;
}

// Set by the exchange in install_app_update and cleared by its guard; it covers this process, not
// a second running copy of the program.
std::atomic<bool> g_installing{false};

}  // namespace

// null means there is no update. Failures log their detail and give the page a fixed text without
// addresses or causes.
fw::Result<fw::Json> check_for_app_update(fw::App& app, const UpdaterOptions& options) {
  fw::Result<fw::Json> answer = fw::Json(nullptr);
  {
    auto updater = build_updater(app, options);
    if (!updater) return updater.error();
    auto outcome = check_with_deadline(app, updater.value(), options.deadline);
    if (!outcome) {
      warn("updater check timed out: deadline has elapsed");
      return fw::Error{kCheckTimedOut};
    }
    if (outcome->kind == CheckOutcome::Kind::Failed) {
      warn("updater check failed: " + outcome->cause);
      return fw::Error{kCheckFailed};
    }
    if (outcome->kind == CheckOutcome::Kind::Newer) answer = serialize_update_info(outcome->release);
  }
  return answer;
}

fw::Status download_and_install(const Updater& updater, const Release& release, const ChunkCallback& on_chunk,
                                const std::function<void()>& on_downloaded) {
  // The address comes from the manifest, so it meets the same rule as the endpoints.
  if (!update_url_allowed(release.entry.url, updater.local_build))
    return fw::Error{"the package address is not https"};
  auto url = parse_web_url(release.entry.url);
  if (!url) return fw::Error{"the package address is not a web address"};
  auto client = build_transfer_client(updater.transfer);
  if (!client) return fw::Error{"no HTTP client"};
  std::vector<std::uint8_t> package;
  // No cancelled callback is set: unlike the look-up, a running download ends early just through
  // an error or the client's time-outs.
  TransferRequest request;
  request.url = *url;
  request.accept = "application/octet-stream";
  request.user_agent = kUserAgent;
  request.read_body_if = [](long status) { return status >= 200 && status <= 299; };
  request.redirect_allowed = hops_allowed(updater);
  // Pieces are gathered here instead of in response.body. The package stays whole in memory
  // because its signature and digest cover all its bytes.
  request.on_piece = [&](const char* data, std::size_t length, const std::optional<std::string>& content_length) {
    on_chunk(length, parse_content_length(content_length));
    package.insert(package.end(), data, data + length);
    return true;
  };
  TransferResponse response = client->send(request);
  if (!response.answered) return fw::Error{"the package request failed"};
  if (response.status < 200 || response.status > 299)
    return fw::Error{"the package server answered " + std::to_string(response.status)};
  if (!response.body_read) return fw::Error{"the package download broke off"};
  // Called before the verification, so it reports the end of the transfer, not of the install.
  on_downloaded();

  // Has to come before any use of the bytes: past this point they are recorded, written to disk
  // and run.
  if (auto verified = verify_minisign(package, release.entry.signature, updater.pubkey); !verified)
    return verified.error();
  const std::string version = format_version(release.version);
  const InstalledRelease offered = describe_package(version, release.entry.signature, package);
  const auto& failed = updater.record.failed;
  if (failed && failed->version == version && failed->sha256 == offered.sha256) {
    // Its new signature is kept, so the next check knows it without a download.
    (void)record_failed_release(updater.executable, offered, false);
    return fw::Error{"this package of " + version + " could not be installed before"};
  }
  // A genuine package that cannot become the program: remembered, so the same
  // one is not downloaded and refused again on every start.
  auto refuse = [&](const std::string& cause) {
    if (auto recorded = record_failed_release(updater.executable, offered, false); !recorded)
      warn("updater could not record the refused release: " + recorded.error().message);
    return fw::Error{cause};
  };
  // Checked before anything is replaced: a program for another machine would
  // leave nothing that starts.
  if (detect_package_kind(package) != PackageKind::LinuxExecutable || !runs_on_this_machine(package))
    return refuse("the package is no executable for this machine");
  // A staging error says something about this disk, not about the package, so it is returned
  // without being recorded.
  auto staged = stage_package(updater.executable, package);
  if (!staged) return staged.error();
  // Started on its own first: only a program that runs and is the release the
  // manifest names takes the old one's place.
  if (auto probed = probe_program(staged.value(), version, updater.probe_limit); !probed) {
    // The error_code form keeps a failed clean-up from throwing and hiding the probe's cause.
    std::error_code ec;
    std::filesystem::remove(staged.value(), ec);
    // A file still busy or a system out of processes may pass another time.
    return probed.lasting ? refuse(probed.error().message) : probed.error();
  }
  if (auto replaced = replace_executable(updater.executable, staged.value()); !replaced) {
    std::error_code ec;
    std::filesystem::remove(staged.value(), ec);
    return replaced.error();
  }
  // The new program is already in place, so a record that cannot be written is logged and the
  // install still counts as done.
  if (auto recorded = record_installed_release(updater.executable, offered); !recorded)
    warn("updater could not record the installed release: " + recorded.error().message);
  return {};
}

std::optional<fw::Error> install_app_update(fw::App& app, const UpdaterOptions& options) {
  // One install at a time: two would race to replace the same program.
  if (g_installing.exchange(true)) {
    warn("updater download/install failed: another install is running");
    return fw::Error{kInstallFailed};
  }
  // Clears the flag on every way out, exceptions included. It is declared after the exchange, so a
  // refused second install does not clear the flag of the first.
  struct Release_ {
    ~Release_() { g_installing.store(false); }
  } release_guard;

  auto updater = build_updater(app, options);
  if (!updater) return updater.error();
  // Looked up afresh: the release found by an earlier check is not kept, and the manifest may have
  // changed since.
  auto outcome = check_with_deadline(app, updater.value(), options.deadline);
  if (!outcome) {
    warn("updater install lookup timed out: deadline has elapsed");
    return fw::Error{kLookupTimedOut};
  }
  if (outcome->kind == CheckOutcome::Kind::Failed) {
    warn("updater install lookup failed: " + outcome->cause);
    return fw::Error{kLookupFailed};
  }
  if (outcome->kind == CheckOutcome::Kind::NoUpdate) return fw::Error{kNoUpdateNow};

  const std::string version = format_version(outcome->release.version);
  std::uint64_t total = 0;
  bool started = false;
  auto emit = [&app](const UpdaterProgress& p) {
    // An event nobody receives does not stop the download.
    (void)app.events().emit(kUpdaterProgressEvent, serialize_updater_progress_payload(p));
  };
  // The first piece sends started, since the Content-Length header is known by then. Pieces of
  // 1000 and 500 bytes give started with 0, progress 1000 with total 1000, progress 500 with total
  // 1500, then finished from on_downloaded.
  auto on_chunk = [&](std::size_t length, std::optional<std::uint64_t> content_length) {
    if (!started) {
      started = true;
      emit({"started", version, content_length, std::nullopt, 0});
    }
    total += length;
    emit({"progress", version, content_length, length, total});
  };
  auto on_downloaded = [&] { emit({"finished", version, std::nullopt, std::nullopt, std::nullopt}); };

  fw::Status installed = download_and_install(updater.value(), outcome->release, on_chunk, on_downloaded);
  // A failed restart is reported like a failed install, although the program on disk is already
  // the new one.
  if (installed) {
    const auto arguments = relaunch_arguments(updater->arguments);
    installed = options.restart ? options.restart(updater->executable, arguments)
                                : restart_after_shutdown(app, updater->executable, arguments);
  }
  // The page's call stays unanswered: the program is restarting.
  if (installed) return std::nullopt;
  warn("updater download/install failed: " + installed.error().message);
  emit({"error", version, std::nullopt, std::nullopt, std::nullopt});
  return fw::Error{is_no_space(installed.error()) ? kInstallNoSpace : kInstallFailed};
}

bool dispatch_update_command(fw::Invocation& invocation, const UpdaterOptions& options) {
  const std::string& name = invocation.command;
  if (name != "check_for_app_update" && name != "install_app_update") return false;
  // The spawn call moves the invocation away, so app is bound first and name must not be read
  // afterwards.
  fw::App& app = *invocation.app;
  app.runtime().spawn([invocation = std::move(invocation), options]() mutable {
    fw::App& app = *invocation.app;
    // Read before the try so that the catch can choose the matching text.
    const bool check = invocation.command == "check_for_app_update";
    try {
      if (check) {
        auto answer = check_for_app_update(app, options);
        if (answer)
          invocation.responder->resolve(std::move(answer.value()));
        else
          invocation.responder->reject(answer.error().message);
      } else {
        // On success the program restarts and the page's call is never answered.
        if (auto failure = install_app_update(app, options)) invocation.responder->reject(failure->message);
      }
    } catch (...) {
      // The page's call must not stay pending.
      invocation.responder->reject(check ? kCheckFailed : kInstallFailed);
    }
  });
  return true;
}

}  // namespace qv::shell
