// check_for_app_update and install_app_update against local update servers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "framework/core/log.hpp"
#include "tests/transfers/transfer_support.hpp"
#include "src/handover_watch.hpp"
#include "src/updater_record.hpp"
#include "src/updater_replace.hpp"
#include "tests/updater/updater_support.hpp"

namespace qv::shell {
namespace {

using namespace std::chrono_literals;
using testing::Running;
using testing::TestKey;
using testing::UpdaterApp;
using ::testing::ElementsAre;

// The release offered, a program that runs and reports the version its
// manifest names, and the program it replaces.
const std::string kPackage = testing::stand_in("0.2.0");
// Its version equals the currentVersion the checks report, so an offer of 0.1.5 or 0.1.4 is no
// update and 0.2.0 is one.
const std::string kOld = testing::stand_in("0.1.5");

// A local update service: the manifest at /latest.json and the package at /package.
struct UpdateServer {
  TestKey key = TestKey::generate();
  Running<httplib::Server> http;
  std::mutex m;
  int manifest_status = 200;
  std::string manifest;
  int package_status = 200;
  std::string package = kPackage;
  bool chunked = false;  // no Content-Length
  std::atomic<int> manifest_requests{0};
  std::atomic<bool> hold_package{false};
  std::atomic<int> package_requests{0};

  UpdateServer() {
    http.server.Get("/latest.json", [this](const httplib::Request&, httplib::Response& res) {
      // Counted whatever the status, so a test can tell whether the service was asked at all.
      ++manifest_requests;
      std::lock_guard lock(m);
      res.status = manifest_status;
      // A 204 has no body, so the manifest stays unsent even when one is set.
      if (manifest_status != 204) res.set_content(manifest, "application/json");
    });
    http.server.Get("/package", [this](const httplib::Request&, httplib::Response& res) {
      // Counted before the wait on hold_package: OnlyOneInstallAtATime watches this number to
      // learn that the first install has reached its download, and would wait in vain if it rose
      // only after the hold.
      ++package_requests;
      while (hold_package) std::this_thread::sleep_for(10ms);
      // Taken only after the hold has ended. A held download that kept the lock would also block
      // /latest.json, and a second install could not even look up the release.
      std::lock_guard lock(m);
      res.status = package_status;
      if (package_status != 200) return;
      // httplib calls the content provider after this handler has returned, so the bytes are a
      // copy owned by the provider's lambda and outlive both the handler and the lock.
      auto body = std::make_shared<std::string>(package);
      if (chunked) {
        // Called again and again with the offset reached so far. A body of 70000 bytes would go
        // out as 30000, 30000 and 10000, and the call at offset 70000 ends the response.
        res.set_chunked_content_provider("application/octet-stream", [body](size_t offset, httplib::DataSink& sink) {
          if (offset >= body->size()) {
            sink.done();
            return true;
          }
          sink.write(body->data() + offset, std::min<size_t>(30000, body->size() - offset));
          return true;
        });
      } else {
        res.set_content(*body, "application/octet-stream");
      }
    });
    // The routes are in place before the loop starts, and the port that url() needs is known only
    // from here on.
    http.start();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(http.port) + path; }
  // A per-platform manifest for `version` whose package is signed with `signer`.
  // `trusted_comment` stands for the time of signing.
  void offer(const std::string& version, const TestKey* signer = nullptr, std::string extra = "",
             const std::string& trusted_comment = "timestamp:0\tfile:package") {
    // Signs the package as it is at this moment. A test that wants other bytes sets package first;
    // set afterwards, they would no longer match the signature in the manifest.
    offer_signed(version, (signer ? *signer : key).sign_b64(package, true, trusted_comment), extra);
  }
  // The same with a signature made elsewhere (the minisign tool).
  void offer_signed(const std::string& version, const std::string& signature_b64, std::string extra = "") {
    std::lock_guard lock(m);
    // extra is pasted in as raw JSON right after the version, so it must bring its own leading
    // comma, as in ,"notes":"x".
    manifest = R"({"version":")" + version + "\"" + extra + R"(,"platforms":{"linux-x86_64":{"url":")" +
               url("/package") + R"(","signature":")" + signature_b64 + "\"}}}";
  }
};

// Collects log lines for as long as it lives. The sink is shared by the whole process, so a second
// one alive at the same time would take the lines away from the first.
struct Warnings {
  Warnings() {
    // The level is dropped and the line stored as "target: text", the form the tests compare. The
    // lock is there because the updater's tasks may log from other threads while the test reads.
    fw::log::set_sink([this](fw::log::Level, std::string_view target, std::string_view text) {
      std::lock_guard lock(m);
      lines.push_back(std::string(target) + ": " + std::string(text));
    });
  }
  // The sink holds this object's address, so it must be taken out before the members go away.
  ~Warnings() { fw::log::set_sink({}); }
  std::vector<std::string> all() {
    std::lock_guard lock(m);
    return lines;
  }
  std::mutex m;
  std::vector<std::string> lines;
};

// The deadline of 12 s lies well under the 30 s that run() waits, so a check that times out still
// delivers its own answer before run() gives up on it.
UpdaterOptions options(std::chrono::nanoseconds deadline = 12s) {
  UpdaterOptions o;
  o.deadline = deadline;
  return o;
}

// For commands that are expected to answer. A successful install is started with start() instead,
// and the tests then watch restarts().
testing::UpdateAnswer run(UpdaterApp& app, const std::string& command) {
  auto f = app.start(command);
  if (f.wait_for(30s) != std::future_status::ready) {
    ADD_FAILURE() << command << " got no answer within 30 s";
    // Its task is stuck: the application is left alive, not waited for.
    app.abandon();
    return {};
  }
  return f.get();
}

class CheckTest : public ::testing::Test {
 protected:
  // Declared before app, whose initialiser needs the server's port and public key.
  UpdateServer server;
  UpdaterApp app{fw::Json::array({server.url("/latest.json")}), server.key.public_file_b64(), options()};
};

TEST_F(CheckTest, ANewerReleaseGivesItsUpdateInfo) {
  // The leading v is accepted in the manifest and missing from the version the page gets.
  server.offer("v0.2.0");
  auto a = run(app, "check_for_app_update");
  ASSERT_TRUE(a.ok) << a.value;
  EXPECT_EQ(fw::dump_json(a.value), R"({"version":"0.2.0","currentVersion":"0.1.5","notes":null,"pubDate":null})");

  server.offer("0.3.0-beta.1", nullptr, R"(,"notes":" Yenilikler\n","pub_date":"2025-03-01T18:30:15.250+03:00")");
  a = run(app, "check_for_app_update");
  // The notes come through untouched, leading space and line break included. The date is written
  // anew: the T becomes a space, .250 loses its trailing zero, and the offset +03:00 gains
  // seconds.
  EXPECT_EQ(fw::dump_json(a.value),
            R"({"version":"0.3.0-beta.1","currentVersion":"0.1.5","notes":" Yenilikler\n","pubDate":"2025-03-01 18:30:15.25 +03:00:00"})");
}

TEST_F(CheckTest, NoNewerReleaseGivesNull) {
  // 0.1.5+zz is 0.1.5: build metadata takes no part in the order.
  for (const char* version : {"0.1.5", "0.1.4", "0.1.5+zz", "v0.1.5+build.2"}) {
    server.offer(version);
    auto a = run(app, "check_for_app_update");
    EXPECT_TRUE(a.ok);
    EXPECT_TRUE(a.value.is_null()) << version;
  }
  // The manifest of the last loop round is still set but is not sent with this status; having no
  // content counts as having no update, not as a failure.
  server.manifest_status = 204;
  auto a = run(app, "check_for_app_update");
  EXPECT_TRUE(a.ok);
  EXPECT_TRUE(a.value.is_null());
}

TEST_F(CheckTest, FailuresGiveTheCheckFailedText) {
  Warnings warnings;
  // The page gets one text for every cause here; the cause itself goes to the log, which the end
  // of the test looks at.
  auto expect_failed = [&](const char* what) {
    auto a = run(app, "check_for_app_update");
    EXPECT_FALSE(a.ok) << what;
    EXPECT_EQ(a.value, "Güncelleme kontrolü yapılamadı.") << what;
  };
  // The body is still a complete manifest of a newer release, so the status alone must make the
  // check fail.
  server.manifest_status = 404;
  server.offer("0.2.0");
  expect_failed("404");
  server.manifest_status = 200;
  server.manifest = "<html>";
  expect_failed("not a manifest");
  // No entry for this platform fails, newer or not.
  server.manifest = R"({"version":"0.2.0","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})";
  expect_failed("newer, no linux entry");
  // The missing platform entry is noticed even though 0.0.1 would be no update anyway, so this is
  // a failure and not a null answer.
  server.manifest = R"({"version":"0.0.1","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})";
  expect_failed("older, no linux entry");
  EXPECT_THAT(warnings.all().back(), ::testing::StartsWith("app_lib: updater check failed: "));
}

TEST(CheckConfigTest, AMissingOrRefusedEndpointIsAConfigurationErrorWithoutNetwork) {
  UpdateServer server;
  // Three ways to have no usable endpoint: an empty list, a value that is no list, and plain http
  // to a host outside loopback. Both commands answer them with the same configuration text.
  for (fw::Json endpoints : {fw::Json::array(), fw::Json("not a list"),
                             fw::Json::array({"http://example.com/latest.json"})}) {
    UpdaterApp app{endpoints, server.key.public_file_b64(), options()};
    auto a = run(app, "check_for_app_update");
    EXPECT_EQ(a.value, "Updater yapılandırması okunamadı.") << endpoints;
    EXPECT_EQ(run(app, "install_app_update").value, "Updater yapılandırması okunamadı.");
  }
  EXPECT_EQ(server.manifest_requests, 0);
}

TEST(CheckConfigTest, HttpOnlyToLoopbackAndOnlyInLocalBuilds) {
  // The second argument says whether this is a local build. https passes without it; plain http
  // needs both a local build and a loopback host, and other schemes are refused even then.
  EXPECT_TRUE(update_url_allowed("https://quorvel.app/downloads/desktop/latest.json", false));
  EXPECT_FALSE(update_url_allowed("http://127.0.0.1:5080/latest.json", false));
  EXPECT_TRUE(update_url_allowed("http://127.0.0.1:5080/latest.json", true));
  EXPECT_TRUE(update_url_allowed("http://localhost:5080/latest.json", true));
  EXPECT_FALSE(update_url_allowed("http://quorvel.app/latest.json", true));
  EXPECT_FALSE(update_url_allowed("file:///etc/passwd", true));
}

// In a local build, plain http goes only to an address that is loopback as a
// number, never to a name that looks like one.
TEST(CheckConfigTest, LoopbackIsAnAddressNotAPrefix) {
  // The spelling decides nothing by itself. 127.1 passes because it is an address once parsed,
  // while 127.evil.invalid starts the same way and is a name. The IPv4 address mapped into IPv6
  // and the one with a trailing dot are refused as well, so the rule is narrower than what a
  // resolver might take to loopback.
  const std::pair<const char*, bool> hosts[] = {
      {"127.0.0.1", true},
      {"127.255.255.254", true},
      {"127.1", true},  // the parser writes it as 127.0.0.1
      {"localhost", true},
      {"LOCALHOST", true},
      {"[::1]", true},
      {"[0:0:0:0:0:0:0:1]", true},
      {"127.evil.invalid", false},
      {"127.0.0.1.evil.invalid", false},
      {"127.0.0.1.", false},
      {"128.0.0.1", false},
      {"10.127.0.1", false},
      {"localhost.evil.invalid", false},
      {"[::ffff:127.0.0.1]", false},
      {"[::2]", false},
      {"0.0.0.0", false},
  };
  for (const auto& [host, allowed] : hosts) {
    const std::string url = std::string("http://") + host + ":5080/latest.json";
    EXPECT_EQ(update_url_allowed(url, true), allowed) << host;
    // Outside a local build none of these hosts may be reached over plain http, the real loopback
    // addresses included.
    EXPECT_FALSE(update_url_allowed(url, false)) << host;
  }
}

TEST(CheckTimeoutTest, ASilentEndpointTimesOutAtTheDeadline) {
  // The connection succeeds and then nothing comes, so only the deadline can end the request; a
  // closed port would fail at once and test something else.
  testing::SilentListener silent;
  Warnings warnings;
  UpdaterApp app{fw::Json::array({"http://127.0.0.1:" + std::to_string(silent.port()) + "/latest.json"}), "",
                 options(300ms)};
  // Both commands wait for the same manifest under the same deadline, yet each has its own text
  // for the page and its own line in the log.
  EXPECT_EQ(run(app, "check_for_app_update").value, "Güncelleme kontrolü zaman aşımına uğradı.");
  EXPECT_EQ(run(app, "install_app_update").value, "Güncelleme bilgisi alınırken zaman aşımı oluştu.");
  // Events begin with the download, and the install never got past its look-up.
  EXPECT_TRUE(app.events().empty());
  auto lines = warnings.all();
  EXPECT_THAT(lines, ::testing::Contains(::testing::StartsWith("app_lib: updater check timed out: ")));
  EXPECT_THAT(lines, ::testing::Contains(::testing::StartsWith("app_lib: updater install lookup timed out: ")));
}

TEST(CheckHttpsTest, TheManifestComesOverVerifiedTls) {
  testing::TempDir dir;
  // The CA writes its files into dir, so the folder is declared first and removed last.
  testing::TestCa ca{dir.path()};
  auto leaf = ca.issue("update", "IP:127.0.0.1");
  Running<httplib::SSLServer> https(leaf.cert_file.c_str(), leaf.key_file.c_str());
  // This runs on the server's thread. EXPECT works there and marks the test as failed, though it
  // does not stop it.
  https.server.Get("/latest.json", [](const httplib::Request& req, httplib::Response& res) {
    EXPECT_EQ(req.get_header_value("Accept"), "application/json");
    EXPECT_THAT(req.get_header_value("User-Agent"), ::testing::StartsWith("quorvel-updater/"));
    // The short form of the manifest, with url and signature at the top level and no platforms
    // object, is accepted too. A check does not fetch the package, so the address need not lead
    // anywhere.
    res.set_content(R"({"version":"0.2.0","url":"https://127.0.0.1/p","signature":"s"})", "application/json");
  });
  https.start();
  const auto endpoint = fw::Json::array({"https://127.0.0.1:" + std::to_string(https.port) + "/latest.json"});
  auto trusted = options();
  // Switched off to show that https to loopback needs no local-build exception.
  trusted.local_build = false;
  trusted.transfer.ca_file = ca.ca_file();
  UpdaterApp app{endpoint, "", trusted};
  EXPECT_EQ(run(app, "check_for_app_update").value["version"], "0.2.0");
  // Without the test CA the certificate is refused.
  auto untrusted = options();
  // The endpoint and the server are the same as before and only ca_file is left out, so the
  // refusal can come from nothing but the certificate.
  untrusted.local_build = false;
  UpdaterApp strict{endpoint, "", untrusted};
  EXPECT_EQ(run(strict, "check_for_app_update").value, "Güncelleme kontrolü yapılamadı.");
}

// Every hop of a redirect meets the address rule, for the manifest and for the
// package. A plain-http host elsewhere is played by a proxy that serves
// whatever it is asked for; the loopback service itself is reached directly.
class RedirectRuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A name under the reserved .test domain, which public DNS does not resolve. Only the proxy
    // set up in app_for() can answer for it.
    const std::string away = "http://updates.example.test";
    service.server.Get("/latest.json", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(manifest(), "application/json");
    });
    service.server.Get("/moved.json", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/latest.json"); });
    service.server.Get("/away.json", [away](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(away + "/latest.json");
    });
    service.server.Get("/package", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(kPackage, "application/octet-stream");
    });
    service.server.Get("/moved-package", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/package"); });
    service.server.Get("/away-package", [away](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(away + "/package");
    });
    // A proxied plain-http request carries the whole URL as its target, so one pattern takes
    // everything and the end of the target tells the manifest from the package. The answers are
    // good ones: if a forbidden redirect were followed, the command would succeed and the test
    // would notice.
    elsewhere.server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      ++served_elsewhere;
      if (req.target.ends_with("/latest.json"))
        res.set_content(manifest(), "application/json");
      else
        res.set_content(kPackage, "application/octet-stream");
    });
    // Started after all routes are set; the manifest is built per request and needs the port this
    // call fills in.
    service.start();
    elsewhere.start();
    exe = dir / "quorvel";
    testing::write_file(exe, kOld);
    // The updater starts programs by this path, which takes the execute permission.
    chmod(exe.c_str(), 0755);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(service.port) + path; }
  // Called on the server's thread for each request, so a test can change package_path between two
  // commands and the next manifest names the new address. The lock covers that change.
  std::string manifest() {
    std::lock_guard lock(m);
    return R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":")" + url(package_path) + R"(","signature":")" +
           key.sign_b64(kPackage) + "\"}}}";
  }
  std::unique_ptr<UpdaterApp> app_for(const std::string& endpoint_path) {
    UpdaterOptions o = options();
    o.local_build = true;
    const std::string proxy = "http://127.0.0.1:" + std::to_string(elsewhere.port);
    o.transfer.environment = [proxy](const char* name) -> std::optional<std::string> {
      if (std::string_view(name) == "HTTP_PROXY") return proxy;
      if (std::string_view(name) == "NO_PROXY") return "127.0.0.1";
      return std::nullopt;
    };
    return std::make_unique<UpdaterApp>(fw::Json::array({url(endpoint_path)}), key.public_file_b64(), o, exe,
                                        std::vector<std::string>{"quorvel"});
  }

  TestKey key = TestKey::generate();
  std::mutex m;
  std::string package_path = "/package";
  std::atomic<int> served_elsewhere{0};
  testing::TempDir dir;
  std::filesystem::path exe;
  // Declared last so that they are stopped first: their handlers use the key, the mutex and the
  // counter above, and the threads are joined before those are destroyed.
  Running<httplib::Server> service, elsewhere;
};

TEST_F(RedirectRuleTest, TheCheckFollowsOnlyRedirectsThatStayAllowed) {
  auto moved = app_for("/moved.json");
  EXPECT_EQ(run(*moved, "check_for_app_update").value["version"], "0.2.0");
  auto away = app_for("/away.json");
  // The first hop is an allowed loopback address and only the second is not, so the rule has to be
  // applied to the redirect's target as well.
  EXPECT_EQ(run(*away, "check_for_app_update").value, "Güncelleme kontrolü yapılamadı.");
  EXPECT_EQ(run(*away, "install_app_update").value, "Güncelleme bilgisi alınamadı.");
  // The proxy would have answered, so zero means that the request was never made, not that it
  // failed on the way.
  EXPECT_EQ(served_elsewhere, 0);
}

TEST_F(RedirectRuleTest, ThePackageDownloadFollowsOnlyRedirectsThatStayAllowed) {
  {
    std::lock_guard lock(m);
    package_path = "/away-package";
  }
  auto refused = app_for("/latest.json");
  EXPECT_EQ(run(*refused, "install_app_update").value, "Güncelleme indirilemedi veya kurulamadı.");
  // Just the error event: the redirect is refused before the download has begun, so no started
  // event comes first.
  EXPECT_THAT(refused->events(), ElementsAre(R"({"kind":"error","version":"0.2.0","contentLength":null,"chunkLength":null,"downloadedBytes":null})"));
  EXPECT_TRUE(refused->restarts().empty());
  EXPECT_EQ(testing::file_digest(exe), testing::digest(kOld));
  EXPECT_EQ(served_elsewhere, 0);

  {
    std::lock_guard lock(m);
    package_path = "/moved-package";
  }
  auto allowed = app_for("/latest.json");
  (void)allowed->start("install_app_update");
  // Polls for at most 3000 times 10 ms, that is 30 s. The answer is not awaited, because a
  // successful install ends in a restart.
  for (int i = 0; i < 3000 && allowed->restarts().empty(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(allowed->restarts().size(), 1u);
  EXPECT_EQ(testing::file_digest(exe), testing::digest(kPackage));
}

TEST(ContentLengthTest, OnlyDecimalWholeNumbersThatFitIn64Bits) {
  // 18446744073709551615 is the largest 64-bit value and one more gives no length instead of
  // wrapping to 0. A plus sign is allowed before digits but not alone, and a missing header is
  // treated like an unreadable one.
  const std::pair<std::optional<std::string>, std::optional<std::uint64_t>> cases[] = {
      {"100000", 100000},          {"+7", 7},
      {"0", 0},                    {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt}, {"1e5", std::nullopt},
      {"-1", std::nullopt},        {"", std::nullopt},
      {"+", std::nullopt},         {std::nullopt, std::nullopt},
  };
  for (const auto& [header, length] : cases) EXPECT_EQ(parse_content_length(header), length) << header.value_or("none");
}

fw::Json event(const char* kind, std::optional<std::uint64_t> content, std::optional<std::uint64_t> chunk,
               std::optional<std::uint64_t> downloaded) {
  // The version is fixed, so this fits only tests that offer 0.2.0. It goes through the
  // application's own serializer, which is why one test below also compares the started event with
  // its literal text.
  return serialize_updater_progress_payload({kind, "0.2.0", content, chunk, downloaded});
}

class InstallTest : public ::testing::Test {
 protected:
  // The application is built here and not in an initialiser, because the old program must be on
  // disk under its final path first.
  void SetUp() override {
    exe = dir / "quorvel";
    testing::write_file(exe, kOld);
    chmod(exe.c_str(), 0755);
    app = std::make_unique<UpdaterApp>(fw::Json::array({server.url("/latest.json")}), server.key.public_file_b64(),
                                       options(), exe, std::vector<std::string>{"quorvel", "--hidden", "quorvel://x"});
  }
  // ASSERT leaves only this helper, not the test that called it, so after a timeout the caller
  // still goes on to its own checks.
  void wait_for_restart() {
    for (int i = 0; i < 3000 && app->restarts().empty(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(app->restarts().empty());
  }
  // The events as JSON values, checked for their exact bytes on the way.
  std::vector<fw::Json> events() {
    std::vector<fw::Json> out;
    for (const auto& text : app->events()) {
      out.push_back(fw::Json::parse(text));
      // Parsing alone would hide a change in key order or spacing, so each text must come back the
      // same when written out again.
      EXPECT_EQ(fw::dump_json(out.back()), text);
    }
    return out;
  }
  testing::TempDir dir;
  std::filesystem::path exe;
  UpdateServer server;
  // Last of the members, so the application is gone before the server it talks to and the folder
  // it installs into.
  std::unique_ptr<UpdaterApp> app;
};

TEST_F(InstallTest, ProgressEventsThenTheNewProgramReplacesTheOldAndRestarts) {
  server.offer("0.2.0");
  (void)app->start("install_app_update");
  wait_for_restart();
  auto e = events();
  // The started event, at least two progress events and the finished event: the package is
  // expected to arrive in more than one piece.
  ASSERT_GE(e.size(), 4u);
  EXPECT_EQ(e[0], event("started", kPackage.size(), std::nullopt, 0));
  EXPECT_EQ(fw::dump_json(e[0]),
            R"({"kind":"started","version":"0.2.0","contentLength":)" + std::to_string(kPackage.size()) +
                R"(,"chunkLength":null,"downloadedBytes":0})");
  std::uint64_t total = 0;
  // Skips the first and the last event. downloadedBytes must equal the sum of the chunks up to and
  // including that event, so pieces of 10 and 20 bytes would report 10 and then 30.
  for (std::size_t i = 1; i + 1 < e.size(); ++i) {
    EXPECT_EQ(e[i]["kind"], "progress");
    EXPECT_EQ(e[i]["contentLength"], kPackage.size());
    total += e[i]["chunkLength"].get<std::uint64_t>();
    EXPECT_EQ(e[i]["downloadedBytes"], total);
  }
  EXPECT_EQ(total, kPackage.size());
  EXPECT_EQ(e[1]["chunkLength"], e[1]["downloadedBytes"]);
  EXPECT_EQ(e.back(), event("finished", std::nullopt, std::nullopt, std::nullopt));
  EXPECT_EQ(testing::file_digest(exe), testing::digest(kPackage));
  auto restarts = app->restarts();
  ASSERT_EQ(restarts.size(), 1u);
  EXPECT_EQ(restarts[0].exe, exe);
  EXPECT_EQ(restarts[0].args, std::vector<std::string>{"--hidden"});  // the link is not replayed
  // Kept until the new program is healthy.
  EXPECT_EQ(testing::file_digest(previous_executable(exe)), testing::digest(kOld));
}

// An older build installed a package that did not report the version its
// manifest named (0.2.0 still saying 0.1.5), and recorded it. The same bytes
// signed again, in minisign's other form or with another trusted comment, are
// still the release installed: known by their digest, never by the signature.
TEST_F(InstallTest, AnInstalledReleaseSignedAgainInEitherFormIsNotInstalledAgain) {
  testing::MinisignTool tool;
  // It reports 0.1.5 although the record below calls it 0.2.0. Judged by version alone the same
  // release would look newer at each start and be installed over and over.
  const std::string installed = testing::stand_in("0.1.5", "ready");
  testing::write_file(exe, installed);
  // A view, not a copy: installed has to stay alive and unchanged while it is used.
  const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(installed.data()), installed.size()};
  const std::string first = tool.sign_b64(installed, false, "timestamp:1\tfile:package");  // prehashed
  // As the older build wrote it: three fields, no digest for signatures.
  testing::write_file(installed_release_record(exe),
                      R"({"version":"0.2.0","signature":")" + first + R"(","sha256":")" + sha256_hex(bytes) + "\"}");
  server.package = installed;
  Warnings warnings;
  // Trusts the tool's key and not the fixture's, so the offers in this test go through
  // offer_signed(); one made by offer() would not verify.
  UpdaterApp started(fw::Json::array({server.url("/latest.json")}), tool.public_file_b64(), options(), exe,
                     {"quorvel", "--hidden"});
  const std::pair<bool, const char*> resigned[] = {
      {true, "timestamp:1\tfile:package"},   // legacy (-l), the same trusted comment
      {false, "timestamp:2\tfile:package"},  // prehashed again, another trusted comment
      {true, "timestamp:3\tfile:quorvel"},   // legacy, another trusted comment
  };
  for (const auto& [legacy, comment] : resigned) {
    server.offer_signed("0.2.0", tool.sign_b64(installed, legacy, comment));
    auto check = run(started, "check_for_app_update");
    EXPECT_TRUE(check.ok && check.value.is_null()) << comment << ": " << check.value;
    EXPECT_EQ(run(started, "install_app_update").value, "Şu anda yeni bir güncelleme bulunamadı.") << comment;
  }
  // Three signatures with two commands each, and none of the six runs fetched the package, the
  // legacy ones included.
  EXPECT_EQ(server.package_requests, 0);
  EXPECT_TRUE(started.restarts().empty());
  EXPECT_EQ(testing::file_digest(exe), testing::digest(installed));
  EXPECT_TRUE(probe_program(exe, "0.1.5"));
  EXPECT_THAT(warnings.all(), ::testing::Contains("app_lib: updater: release 0.2.0 was installed already, yet the "
                                                  "program reports 0.1.5; it is not installed again"));

  // A new release, another package of the same release, or a program put
  // there some other way are offered again.
  server.offer_signed("0.2.1", tool.sign_b64(installed, false, "timestamp:4\tfile:package"));
  EXPECT_EQ(run(started, "check_for_app_update").value["version"], "0.2.1");
  // The same version with other bytes. No install follows, so server.package can stay as it was
  // although the signature is for kPackage.
  server.offer_signed("0.2.0", tool.sign_b64(kPackage, false, "timestamp:5\tfile:package"));
  EXPECT_EQ(run(started, "check_for_app_update").value["version"], "0.2.0");
  server.offer_signed("0.2.0", tool.sign_b64(installed, true, "timestamp:6\tfile:package"));
  // The offer matches the record again, but the file no longer has the recorded digest. The record
  // speaks only for the program it was written for.
  testing::write_file(exe, testing::stand_in("0.1.4"));
  EXPECT_EQ(run(started, "check_for_app_update").value["version"], "0.2.0");
}

// Signed with a key made for the test by the minisign tool, each passes the
// signature check; none may become the program. The old one stays in place,
// whole, and still starts.
TEST_F(InstallTest, ASignedPackageThatDoesNotRunNeverReplacesTheProgram) {
  testing::MinisignTool tool;
  // They fail at different points: the first three cannot run as a program, while the last runs
  // well and reports 0.3.0 where the manifest promised 0.2.0.
  const std::pair<const char*, std::string> packages[] = {
      {"a truncated copy of the program", testing::truncated(kPackage)},
      {"a shared object", testing::system_shared_object()},
      {"a bare ELF header", testing::elf_package(64)},
      {"a package of another version", testing::stand_in("0.3.0")},
  };
  UpdaterOptions o = options();
  o.probe_limit = 3s;
  for (const auto& [what, package] : packages) {
    // Each package starts without the memory of the one before it, so a refusal here comes from
    // the package itself.
    std::filesystem::remove(installed_release_record(exe));
    UpdaterApp app(fw::Json::array({server.url("/latest.json")}), tool.public_file_b64(), o, exe, {"quorvel"});
    server.package = package;
    server.offer_signed("0.2.0", tool.sign_b64(package, false, "timestamp:0\tfile:package"));
    // The server is shared by all rounds and its counter keeps rising, so the check at the end
    // works with the difference.
    const int downloads = server.package_requests;
    EXPECT_EQ(run(app, "install_app_update").value, "Güncelleme indirilemedi veya kurulamadı.") << what;
    ASSERT_FALSE(app.events().empty()) << what;
    EXPECT_EQ(fw::Json::parse(app.events().back())["kind"], "error") << what;
    EXPECT_TRUE(app.restarts().empty()) << what;
    EXPECT_EQ(testing::file_digest(exe), testing::digest(kOld)) << what;  // the same bytes, so the same digest
    EXPECT_TRUE(probe_program(exe, "0.1.5")) << what;
    // Nothing staged is left beside it: only the program and the updater's record.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << what;
    // The program goes on running and the same release is not tried again.
    UpdaterApp next_start(fw::Json::array({server.url("/latest.json")}), tool.public_file_b64(), o, exe, {"quorvel"});
    EXPECT_TRUE(run(next_start, "check_for_app_update").value.is_null()) << what;
    EXPECT_EQ(run(next_start, "install_app_update").value, "Şu anda yeni bir güncelleme bulunamadı.") << what;
    // One download in total, made by the first install. Neither command of the next start fetched
    // the package again.
    EXPECT_EQ(server.package_requests, downloads + 1) << what;
  }
}

// A package that hangs on the probe is a failure of that release (its version
// and digest): the old program stays, whole, and the release is neither
// downloaded nor waited for again on the next start.
TEST_F(InstallTest, AReleaseWhoseProbeTimesOutIsRememberedAsFailed) {
  UpdaterOptions o = options();
  // Keeps the test short: this is how long the install waits for the program that never answers.
  o.probe_limit = 1s;
  const std::string deaf = testing::stand_in("0.2.0", "deaf");
  server.package = deaf;
  server.offer("0.2.0");
  UpdaterApp first(fw::Json::array({server.url("/latest.json")}), server.key.public_file_b64(), o, exe, {"quorvel"});
  EXPECT_EQ(run(first, "install_app_update").value, "Güncelleme indirilemedi veya kurulamadı.");
  EXPECT_EQ(testing::file_digest(exe), testing::digest(kOld));
  EXPECT_TRUE(first.restarts().empty());
  // Read from disk while the first application is still alive, so the failure is stored at once
  // and not when the application closes.
  const auto failed = read_updater_record(exe).failed;
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->version, "0.2.0");
  EXPECT_EQ(failed->sha256, sha256_hex(testing::bytes(deaf)));

  UpdaterApp next_start(fw::Json::array({server.url("/latest.json")}), server.key.public_file_b64(), o, exe,
                        {"quorvel"});
  EXPECT_TRUE(run(next_start, "check_for_app_update").value.is_null());
  EXPECT_EQ(run(next_start, "install_app_update").value, "Şu anda yeni bir güncelleme bulunamadı.");
  // The count is taken after both commands of the second application, so it shows that the failed
  // release cost a single download.
  EXPECT_EQ(server.package_requests, 1);
  EXPECT_EQ(testing::file_digest(exe), testing::digest(kOld));
  EXPECT_TRUE(probe_program(exe, "0.1.5"));
}

// A disk too full for the new program: the install says so with its own
// text, nothing staged stays behind, and the old program is untouched.
TEST(InstallNoSpaceTest, AFullDiskIsReportedAsSuch) {
  testing::TempDir dir;
  const auto folder = dir / "small";
  std::filesystem::create_directory(folder);
  // Room for the old program and a little more, not for a second copy.
  const std::string size = "size=" + std::to_string(kOld.size() + 256 * 1024);
  // Mounting takes privileges that many test machines do not give, so the test is skipped there
  // and not failed.
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) != 0)
    GTEST_SKIP() << "no small file system can be mounted here: " << std::strerror(errno);
  // Declared after dir and so run before it: the file system is detached first and the folder can
  // then be removed. The early exits of a failed ASSERT are covered as well. MNT_DETACH lets the
  // unmount go through even if a file is still open.
  struct Unmount {
    std::filesystem::path at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{folder};
  const auto exe = folder / "quorvel";
  testing::write_file(exe, kOld);
  chmod(exe.c_str(), 0755);
  UpdateServer server;
  server.offer("0.2.0");
  UpdaterApp app(fw::Json::array({server.url("/latest.json")}), server.key.public_file_b64(), options(), exe,
                 {"quorvel"});
  // The second attempt shows that the first left no mark: a release remembered as failed would
  // give the text for no update instead, and would not be downloaded again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(run(app, "install_app_update").value, "Güncelleme için diskte yeterli boş alan yok.");
    EXPECT_EQ(fw::Json::parse(app.events().back())["kind"], "error");
    EXPECT_TRUE(app.restarts().empty());
    EXPECT_EQ(testing::file_digest(exe), testing::digest(kOld));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    // Not even a record is written, unlike after a package that fails its probe.
    EXPECT_EQ(names, std::vector<std::string>{"quorvel"});
  }
  // Not the release's fault: it is not remembered as failed.
  EXPECT_FALSE(read_updater_record(exe).failed);
  EXPECT_EQ(server.package_requests, 2);
}

// The failed release is known by its version and package digest: signed anew
// it stays refused, and only another package is tried.
TEST_F(InstallTest, AFailedReleaseIsTriedAgainOnlyAsAnotherPackage) {
  testing::MinisignTool tool;
  UpdaterApp first(fw::Json::array({server.url("/latest.json")}), tool.public_file_b64(), options(), exe, {"quorvel"});
  const std::string broken = testing::truncated(kPackage);
  // Set before it is signed below, so the signature is good for the broken bytes and the refusal
  // comes only from trying to run them.
  server.package = broken;
  server.offer_signed("0.2.0", tool.sign_b64(broken, false, "timestamp:0\tfile:package"));
  EXPECT_EQ(run(first, "install_app_update").value, "Güncelleme indirilemedi veya kurulamadı.");
  ASSERT_EQ(server.package_requests, 1);
  const auto failed = read_updater_record(exe).failed;
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->version, "0.2.0");
  EXPECT_EQ(failed->sha256, sha256_hex({reinterpret_cast<const std::uint8_t*>(broken.data()), broken.size()}));

  UpdaterApp later(fw::Json::array({server.url("/latest.json")}), tool.public_file_b64(), options(), exe, {"quorvel"});
  // Prehashed, the new signature is checked against the digest kept.
  server.offer_signed("0.2.0", tool.sign_b64(broken, false, "timestamp:1\tfile:package"));
  // The signature differs from the one that failed, so the release is recognised by its bytes, and
  // without fetching them.
  EXPECT_TRUE(run(later, "check_for_app_update").value.is_null());
  EXPECT_EQ(server.package_requests, 1);
  // Legacy, the bytes are needed: downloaded once, known by their digest, not
  // started, and from then on known by that signature too.
  const std::string legacy = tool.sign_b64(broken, true, "timestamp:3\tfile:package");
  server.offer_signed("0.2.0", legacy);
  // The text is the one for a failed install and not the one for no update, because this time the
  // release had to be downloaded before it could be recognised.
  EXPECT_EQ(run(later, "install_app_update").value, "Güncelleme indirilemedi veya kurulamadı.");
  EXPECT_EQ(server.package_requests, 2);
  UpdaterApp third(fw::Json::array({server.url("/latest.json")}), tool.public_file_b64(), options(), exe, {"quorvel"});
  // A new application on the same path, so the legacy signature learned by the one before it must
  // have been written to the record.
  EXPECT_TRUE(run(third, "check_for_app_update").value.is_null());
  EXPECT_EQ(testing::file_digest(exe), testing::digest(kOld));

  // Another package of the same release is installed.
  server.package = kPackage;
  server.offer_signed("0.2.0", tool.sign_b64(kPackage, false, "timestamp:4\tfile:package"));
  // The version has not changed since the failure; different bytes are enough for the release to
  // be offered again.
  EXPECT_EQ(run(third, "check_for_app_update").value["version"], "0.2.0");
  (void)third.start("install_app_update");
  for (int i = 0; i < 3000 && third.restarts().empty(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(third.restarts().size(), 1u);
  EXPECT_EQ(testing::file_digest(exe), testing::digest(kPackage));
}

// Signed with a key made for the test by the minisign tool and offered as
// 0.2.0, each answers the probe with 0.2.0 and replaces the program, and then
// says the hand-over's words out of their order or time before it dies: none
// ends the hand-over. The old program is put back, the same bytes, and starts;
// the release is not offered again.
TEST_F(InstallTest, AReleaseThatSaysItIsHealthyOutOfTurnIsRolledBack) {
  testing::MinisignTool tool;
  const std::pair<const char*, const char*> releases[] = {
      {"healthy-at-once", "it said \"H\" out of turn before it had started"},
      {"painted-before-started", "it said \"P\" out of turn before it had started"},
      {"healthy-too-soon", "it said it was healthy sooner than 5000 ms after its first screen painted"},
  };
  for (const auto& [behaviour, cause] : releases) {
    std::filesystem::remove(installed_release_record(exe));
    UpdaterApp installing(fw::Json::array({server.url("/latest.json")}), tool.public_file_b64(), options(), exe,
                          {"quorvel", "--hidden"});
    server.package = testing::stand_in("0.2.0", behaviour);
    server.offer_signed("0.2.0", tool.sign_b64(server.package, false, "timestamp:0\tfile:package"));
    (void)installing.start("install_app_update");
    // The install has to be complete before the hand-over is tried, because start_instead() below
    // works with the files it leaves.
    for (int i = 0; i < 3000 && installing.restarts().empty(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(installing.restarts().size(), 1u) << behaviour;
    // The new program is really in place here, so finding the old digest again further down proves
    // a rollback and not an install that never happened.
    ASSERT_EQ(testing::file_digest(exe), testing::digest(server.package)) << behaviour;
    const auto restart = installing.restarts()[0];
    // start_instead() ends the process it runs in, so it gets a child process, which must exit
    // with 0 and print the cause to standard error. Changes in the child's memory are lost, but
    // its changes to the files stay and are what the next lines check.
    EXPECT_EXIT(start_instead({restart.exe, restart.args}), ::testing::ExitedWithCode(0),
                std::string("could not be started: ") + cause + "; the previous program was put back")
        << behaviour;
    EXPECT_EQ(testing::file_digest(exe), testing::digest(kOld)) << behaviour;
    // The kept copy is what was put back, so it no longer exists under its own name.
    EXPECT_FALSE(std::filesystem::exists(previous_executable(exe))) << behaviour;
    EXPECT_TRUE(probe_program(exe, "0.1.5")) << behaviour;
    const auto failed = read_updater_record(exe).failed;
    ASSERT_TRUE(failed) << behaviour;
    EXPECT_EQ(failed->sha256, testing::digest(server.package)) << behaviour;
    UpdaterApp next_start(fw::Json::array({server.url("/latest.json")}), tool.public_file_b64(), options(), exe,
                          {"quorvel"});
    EXPECT_TRUE(run(next_start, "check_for_app_update").value.is_null()) << behaviour;
  }
}

// Properly signed, yet no program this machine can start: the old program
// must stay in place, or nothing would be left that runs.
TEST_F(InstallTest, ASignedPackageForAnotherMachineIsRefusedBeforeAnythingIsReplaced) {
  Warnings warnings;
  // The middle three start from a good header and change single fields of it: byte 4 is the ELF
  // class, byte 5 the byte order, and bytes 16 and 17 the object type. In the last, the literal is
  // split after \x7f because the E that follows is a hexadecimal digit and would be read as part
  // of the escape.
  const std::pair<const char*, std::string> packages[] = {
      {"AArch64", testing::elf_package(4096, 183)},
      {"32-bit class", [] { auto p = testing::elf_package(4096); p[4] = 1; return p; }()},
      {"other byte order", [] { auto p = testing::elf_package(4096); p[5] = p[5] == 1 ? 2 : 1; return p; }()},
      {"relocatable object", [] { auto p = testing::elf_package(4096); p[16] = 1; p[17] = 0; return p; }()},
      {"bare magic", std::string("\x7f" "ELF") + std::string(100, 'x')},
  };
  for (const auto& [what, package] : packages) {
    server.package = package;
    server.offer("0.2.0");
    EXPECT_EQ(run(*app, "install_app_update").value, "Güncelleme indirilemedi veya kurulamadı.") << what;
    EXPECT_EQ(testing::file_digest(exe), testing::digest(kOld)) << what;
    // No kept copy exists, so the refusal came before the old program was set aside, not after a
    // swap that was undone.
    EXPECT_FALSE(std::filesystem::exists(previous_executable(exe))) << what;
  }
  EXPECT_EQ(events().back()["kind"], "error");
  EXPECT_TRUE(app->restarts().empty());
  EXPECT_THAT(warnings.all(), ::testing::Contains("app_lib: updater download/install failed: the package is no "
                                                  "executable for this machine"));
}

TEST_F(InstallTest, WithoutContentLengthTheLengthIsNull) {
  // Sends the package through the chunked provider, so the client learns its size only at the end.
  server.chunked = true;
  server.offer("0.2.0");
  (void)app->start("install_app_update");
  wait_for_restart();
  auto e = events();
  ASSERT_GE(e.size(), 3u);
  for (std::size_t i = 0; i + 1 < e.size(); ++i) EXPECT_TRUE(e[i]["contentLength"].is_null());
  // The event before finished is the last progress event, and its total must be right even though
  // no length was announced.
  EXPECT_EQ(e[e.size() - 2]["downloadedBytes"], kPackage.size());
}

TEST_F(InstallTest, APackageSignedWithAnotherKeyIsNeverInstalled) {
  Warnings warnings;
  TestKey other = TestKey::generate();
  // The signature is well formed and belongs to these very bytes; only the key is not the one the
  // application was given.
  server.offer("0.2.0", &other);
  auto a = run(*app, "install_app_update");
  EXPECT_EQ(a.value, "Güncelleme indirilemedi veya kurulamadı.");
  auto e = events();
  ASSERT_GE(e.size(), 2u);
  // finished marks the end of the download and comes before the signature is judged, so an error
  // can still follow it. Only a restart means that the release was installed.
  EXPECT_EQ(e[e.size() - 2]["kind"], "finished");
  EXPECT_EQ(e.back(), event("error", std::nullopt, std::nullopt, std::nullopt));
  EXPECT_EQ(testing::file_digest(exe), testing::digest(kOld));
  EXPECT_TRUE(app->restarts().empty());
  EXPECT_THAT(warnings.all(), ::testing::Contains(::testing::StartsWith("app_lib: updater download/install failed: ")));
}

TEST_F(InstallTest, AMissingPackageGivesOnlyTheErrorEvent) {
  server.package_status = 404;
  server.offer("0.2.0");
  EXPECT_EQ(run(*app, "install_app_update").value, "Güncelleme indirilemedi veya kurulamadı.");
  // A started event needs a package that is really being sent, so with a 404 the error is the only
  // event and carries no sizes.
  EXPECT_THAT(events(), ElementsAre(event("error", std::nullopt, std::nullopt, std::nullopt)));
}

TEST_F(InstallTest, AVerifiedPackageThatIsNoExecutableIsRefused) {
  // Set before offer(), which signs it, so the signature check passes and the content alone is the
  // reason for the refusal.
  server.package = "MZ a Windows installer";
  server.offer("0.2.0");
  EXPECT_EQ(run(*app, "install_app_update").value, "Güncelleme indirilemedi veya kurulamadı.");
  EXPECT_EQ(events().back()["kind"], "error");
  EXPECT_EQ(testing::file_digest(exe), testing::digest(kOld));
}

TEST_F(InstallTest, LookUpRejectionsSendNoEvent) {
  // The application's own version, so the look-up succeeds and finds nothing to install. The
  // second case fails in the look-up itself and has another text.
  server.offer("0.1.5");
  EXPECT_EQ(run(*app, "install_app_update").value, "Şu anda yeni bir güncelleme bulunamadı.");
  server.manifest_status = 500;
  EXPECT_EQ(run(*app, "install_app_update").value, "Güncelleme bilgisi alınamadı.");
  EXPECT_TRUE(events().empty());
}

TEST_F(InstallTest, OnlyOneInstallAtATime) {
  server.offer("0.2.0");
  // Set before the install starts; otherwise the download could be over before the second install
  // is tried.
  server.hold_package = true;
  (void)app->start("install_app_update");
  // The first holds the install while its package request waits.
  for (int i = 0; i < 3000 && server.package_requests == 0; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(server.package_requests, 1);
  // It is turned away while the first is still waiting and neither queues behind it nor joins it.
  // Its text is the general one for a failed install.
  auto second = run(*app, "install_app_update");
  EXPECT_FALSE(second.ok);
  EXPECT_EQ(second.value, "Güncelleme indirilemedi veya kurulamadı.");
  // Lets the first install go on. This also has to happen before the server is stopped, since the
  // handler loops for as long as the flag is set.
  server.hold_package = false;
  wait_for_restart();
  // The rejected call left no trace: one restart, and the program in place is the whole package of
  // the first.
  EXPECT_EQ(app->restarts().size(), 1u);
  EXPECT_EQ(testing::file_digest(exe), testing::digest(kPackage));
  // The guard is released afterwards.
  server.offer("0.1.5");
  // The look-up's own answer shows that the command ran. With the guard still held, the general
  // failure text would come back as it did for the second call.
  EXPECT_EQ(run(*app, "install_app_update").value, "Şu anda yeni bir güncelleme bulunamadı.");
}

}  // namespace
}  // namespace qv::shell
