// The transfer client's rules against local servers: TLS verification with a
// test CA, redirect limits and no downgrade, time-outs, proxy selection, and
// https through a proxy tunnel.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

#include "src/transfer_client.hpp"
#include "src/transfer_commands.hpp"
#include "src/web_url.hpp"
#include "transfer_support.hpp"

namespace qv::shell {
namespace {

using fw::Json;
using testing::Running;
using testing::TempDir;
using testing::TestCa;
using testing::TransferApp;

// Builds a fresh client for each call, so no connection or setting carries over from one request
// to the next. The URL must be one that parse_web_url accepts, because its result is dereferenced
// directly.
TransferResponse get(const std::string& url, const TransferSettings& settings) {
  auto client = build_transfer_client(settings);
  EXPECT_TRUE(client);
  TransferRequest request;
  request.url = *parse_web_url(url);
  return client->send(request);
}

// Two TLS servers use certificates from the same test CA. One names the loopback host and the
// other names just other.test, so trust in the issuer and a match of the name can be tested apart.
// The plain server is the place a forbidden downgrade would land.
class Tls : public ::testing::Test {
 protected:
  void SetUp() override {
    leaf = ca.issue("loopback", "IP:127.0.0.1,DNS:localhost");
    other = ca.issue("other", "DNS:other.test");
    https = std::make_unique<Running<httplib::SSLServer>>(leaf.cert_file.c_str(), leaf.key_file.c_str());
    mismatched = std::make_unique<Running<httplib::SSLServer>>(other.cert_file.c_str(), other.key_file.c_str());
    plain.server.Get("/file", [](const httplib::Request&, httplib::Response& res) { res.set_content("plain", "text/plain"); });
    plain.start();
    for (auto* s : {&https->server, &mismatched->server}) {
      s->Get("/file", [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
      // The port is read through this when the request arrives, so it is enough that plain has
      // started before the first request is sent. The absolute http address makes following this
      // redirect a step from encrypted to unencrypted.
      s->Get("/down", [this](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("http://127.0.0.1:" + std::to_string(plain.port) + "/file");
      });
      // The relative location resolves against the https origin, so this redirect keeps both
      // scheme and server.
      s->Get("/stay", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/file", 307); });
    }
    https->start();
    mismatched->start();
    // Tests that pass a default TransferSettings instead of this one leave the test CA unknown to
    // the client.
    trusted.ca_file = ca.ca_file();
  }
  std::string at(int port, const std::string& path, const char* host = "127.0.0.1") {
    return "https://" + std::string(host) + ":" + std::to_string(port) + path;
  }

  TempDir dir;
  // Must stay below dir: the CA is constructed from its path, and members are initialised in the
  // order they are declared.
  TestCa ca{dir.path()};
  TestCa::Leaf leaf, other;
  std::unique_ptr<Running<httplib::SSLServer>> https, mismatched;
  Running<httplib::Server> plain;
  TransferSettings trusted;
};

TEST_F(Tls, TheSystemStoreDoesNotTrustTheTestCaForAnyHost) {
  // The certificate carries both names, so a failure here comes from the unknown issuer and not
  // from a name mismatch.
  for (const char* host : {"127.0.0.1", "localhost"}) {
    auto response = get(at(https->port, "/file", host), TransferSettings{});
    EXPECT_FALSE(response.answered) << host;
  }
}

TEST_F(Tls, TheTestCaIsTrustedOnlyForTheNamesItsCertificateCarries) {
  auto ok = get(at(https->port, "/file"), trusted);
  ASSERT_TRUE(ok.answered);
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(std::string(ok.body.begin(), ok.body.end()), "secret");
  EXPECT_TRUE(get(at(https->port, "/file", "localhost"), trusted).body_read);
  // The same CA signed this certificate, but it lists just other.test while the request goes to
  // 127.0.0.1. Trusting the issuer must not be enough.
  EXPECT_FALSE(get(at(mismatched->port, "/file"), trusted).answered);
}

TEST_F(Tls, RedirectsStayEncrypted) {
  auto stay = get(at(https->port, "/stay"), trusted);
  EXPECT_TRUE(stay.body_read);
  // The TLS server does respond here, with a redirect, yet a redirect that may not be followed
  // counts as no answer at all. Otherwise a caller could take the redirect response for the
  // result.
  EXPECT_FALSE(get(at(https->port, "/down"), trusted).answered);

  TransferApp t(trusted);
  // The same rule through the whole command: had the downgrade been followed, the plain server
  // would have delivered "plain" and this file would exist.
  t.dialog().answer(dir / "down.txt");
  auto answer = t.invoke("download_attachment_to_path", {{"url", at(https->port, "/down")}, {"fileName", "x"}});
  EXPECT_EQ(answer.value, Json(kDownloadFailed));
  EXPECT_FALSE(std::filesystem::exists(dir / "down.txt"));
}

// The address is https, so the client needs a TLS handshake after the TCP connection. The connect
// limit has to cover that handshake too, not just the opening of the socket.
TEST(TimeOuts, AServerThatNeverCompletesTheHandshakeHitsTheConnectTimeOut) {
  testing::SilentListener silent;
  TransferSettings settings;
  settings.connect_timeout = std::chrono::milliseconds(300);
  settings.stall_timeout = std::chrono::minutes(5);  // so only the connect limit can end it
  auto response = get("https://127.0.0.1:" + std::to_string(silent.port()) + "/", settings);
  EXPECT_FALSE(response.answered);
}

// Each handler blocks at a different point of the exchange until TearDown releases it, so the
// client's own stall limit is what ends the transfer.
class Stalls : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handlers below capture this lambda by value because it is a local of SetUp and is gone
    // when they run. The predicate covers spurious wake-ups and a release that came before the
    // wait; the 30 seconds bound the wait if no release comes.
    auto hold = [this] {
      std::unique_lock l(m);
      cv.wait_for(l, std::chrono::seconds(30), [&] { return released; });
    };
    http.server.Get("/silent", [hold](const httplib::Request&, httplib::Response& res) {
      hold();
      res.set_content("late", "text/plain");
    });
    http.server.Get("/halfway", [hold](const httplib::Request&, httplib::Response& res) {
      // Called first with offset 0, it sends the 5 bytes of "start". The next call has offset 5,
      // blocks, and then returns false to abort. The client has therefore seen a status and part
      // of a body before the silence begins.
      res.set_chunked_content_provider("application/octet-stream", [hold](size_t offset, httplib::DataSink& sink) {
        if (offset == 0) return sink.write("start", 5);
        hold();
        return false;
      });
    });
    http.server.Post("/upload", [hold](const httplib::Request&, httplib::Response& res) {
      hold();
      res.status = 204;
    });
    http.start();
  }
  // Runs before the members are destroyed, so blocked handlers can finish while the mutex and
  // condition variable still exist, and the server's shutdown need not wait out the 30 seconds.
  void TearDown() override {
    {
      // The flag changes under the mutex so that a handler between testing it and going to sleep
      // cannot miss the notification. The inner scope drops the lock first, letting woken handlers
      // take it at once.
      std::lock_guard l(m);
      released = true;
    }
    cv.notify_all();
  }
  std::string url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(http.port) + path; }

  std::mutex m;
  std::condition_variable cv;
  bool released = false;
  Running<httplib::Server> http;
  TempDir dir;
};

TEST_F(Stalls, AStalledTransferEndsWithTheRightText) {
  TransferSettings settings;
  // Far below the 30 second hold, so the client gives up while the handlers are still blocked.
  settings.stall_timeout = std::chrono::milliseconds(200);
  TransferApp t(settings);
  t.dialog().answer(dir / "a");
  // How far the exchange got decides the text: no status at all is a failed download, a body that
  // stops midway is a failed read, and an upload without a response means the storage is
  // unreachable.
  EXPECT_EQ(t.invoke("download_attachment_to_path", {{"url", url("/silent")}, {"fileName", "a"}}).value,
            Json(kDownloadFailed));
  t.dialog().answer(dir / "b");
  EXPECT_EQ(t.invoke("download_attachment_to_path", {{"url", url("/halfway")}, {"fileName", "b"}}).value,
            Json(kDownloadReadFailed));
  EXPECT_EQ(t.invoke("upload_presigned_post",
                     {{"url", url("/upload")}, {"fields", Json::object()}, {"fileName", "a"}, {"fileBytes", Json::array()}})
                .value,
            Json(kStorageUnreachable));
  EXPECT_FALSE(std::filesystem::exists(dir / "a"));
  // For this one "start" had already arrived, so the check shows that a partial body does not end
  // up under the chosen name.
  EXPECT_FALSE(std::filesystem::exists(dir / "b"));
}

TEST(Redirects, AfterAPostA303IsFollowedWithAGetAndA307KeepsTheBody) {
  Running<httplib::Server> http;
  std::mutex m;
  std::vector<std::string> log;
  http.server.Post("/see-other", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/done", 303); });
  http.server.Post("/temporary", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/done", 307); });
  // The two handlers for /done record which method arrived. They run on the server's threads,
  // hence the lock around the log.
  http.server.Get("/done", [&](const httplib::Request&, httplib::Response& res) {
    std::lock_guard l(m);
    log.push_back("GET");
    res.status = 204;
  });
  http.server.Post("/done", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard l(m);
    log.push_back("POST " + req.body);
    res.status = 204;
  });
  http.start();
  for (const char* path : {"/see-other", "/temporary"}) {
    auto client = build_transfer_client();
    TransferRequest request;
    request.method = "POST";
    request.url = *parse_web_url("http://127.0.0.1:" + std::to_string(http.port) + path);
    // The body comes in two pieces. For the 307 it has to be sent a second time, in full and in
    // order, so that /done receives "hello"; a client that used up the pieces on the first POST
    // would fail here.
    request.body = RequestBody{"text/plain", {"he", "llo"}};
    EXPECT_EQ(client->send(request).status, 204) << path;
  }
  // The entries follow the order of the paths in the loop, since each send returns before the next
  // one starts.
  EXPECT_THAT(log, ::testing::ElementsAre("GET", "POST hello"));
}

TEST(Proxies, ChosenFromTheEnvironmentOnly) {
  using Env = std::map<std::string, std::string>;
  // Turns a map into a lookup that owns its copy, so it stays valid after the argument is gone. An
  // empty value is reported as unset, which is how the row with an empty HTTPS_PROXY falls through
  // to ALL_PROXY.
  auto from = [](Env env) -> Environment {
    return [env](const char* name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end() || it->second.empty()) return std::nullopt;
      return it->second;
    };
  };
  struct Case {
    Env env;
    const char* scheme;
    std::optional<std::string> proxy;
  };
  // The rows fix the order of choice: the variable for the target's own scheme comes before
  // ALL_PROXY, and upper case comes before lower case. HTTP_PROXY does not serve https targets.
  // With REQUEST_METHOD set, as in a CGI process, HTTP_PROXY is ignored, because there it can stem
  // from a request's Proxy header.
  const Case cases[] = {
      {{}, "https", std::nullopt},
      {{{"HTTPS_PROXY", "http://A:1"}, {"https_proxy", "http://a:1"}}, "https", "http://A:1"},
      {{{"https_proxy", "http://a:1"}}, "https", "http://a:1"},
      {{{"HTTP_PROXY", "http://h:1"}}, "https", std::nullopt},
      {{{"HTTP_PROXY", "http://h:1"}, {"HTTPS_PROXY", "http://s:1"}}, "http", "http://h:1"},
      {{{"ALL_PROXY", "socks5://x:1"}, {"all_proxy", "socks5://y:1"}}, "http", "socks5://x:1"},
      {{{"all_proxy", "socks5://y:1"}}, "https", "socks5://y:1"},
      {{{"HTTPS_PROXY", ""}, {"ALL_PROXY", "http://all:1"}}, "https", "http://all:1"},
      {{{"HTTP_PROXY", "http://h:1"}, {"REQUEST_METHOD", "GET"}}, "http", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(select_proxy(from(c.env), c.scheme), c.proxy);
  // The same precedence as for the proxies: with both spellings set, the upper-case list is used
  // and the two are not merged.
  EXPECT_EQ(select_no_proxy(from({{"NO_PROXY", "a.test"}, {"no_proxy", "b.test"}})), "a.test");
  EXPECT_EQ(select_no_proxy(from({{"no_proxy", "b.test"}})), "b.test");
}

TEST(Proxies, ARequestGoesThroughTheProxyUnlessItsHostIsExempt) {
  // A stand-in proxy: a plain server that sees the absolute-form request line.
  Running<httplib::Server> proxy, origin;
  std::vector<std::string> through_proxy;
  std::mutex m;
  // The pattern matches whatever is asked for, so a request that reaches the proxy gets "via
  // proxy" and the body alone tells which route was taken.
  proxy.server.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard l(m);
    through_proxy.push_back(req.target);
    res.set_content("via proxy", "text/plain");
  });
  origin.server.Get("/file", [](const httplib::Request&, httplib::Response& res) { res.set_content("direct", "text/plain"); });
  proxy.start();
  origin.start();
  const std::string target = "http://127.0.0.1:" + std::to_string(origin.port) + "/file";
  auto with = [&](std::map<std::string, std::string> env) {
    TransferSettings settings;
    settings.environment = [env](const char* name) -> std::optional<std::string> {
      auto it = env.find(name);
      return it == env.end() ? std::nullopt : std::optional(it->second);
    };
    auto response = get(target, settings);
    return std::string(response.body.begin(), response.body.end());
  };
  const std::string proxy_url = "http://127.0.0.1:" + std::to_string(proxy.port);
  EXPECT_EQ(with({{"HTTP_PROXY", proxy_url}}), "via proxy");
  EXPECT_EQ(with({{"HTTP_PROXY", proxy_url}, {"NO_PROXY", "127.0.0.1"}}), "direct");
  EXPECT_EQ(with({{"HTTP_PROXY", proxy_url}, {"REQUEST_METHOD", "GET"}}), "direct");
  // With an empty map the client finds no proxy, whatever the environment of the test process
  // holds.
  EXPECT_EQ(with({}), "direct");
  // Of the four requests just the first may appear, and in absolute form, with scheme, host and
  // port in the request line.
  EXPECT_THAT(through_proxy, ::testing::ElementsAre(target));
}

// https through a proxy: only the storage's own answer, after the tunnel is up,
// counts; the proxy's answer to the tunnel request is never taken for it.
class HttpsProxy : public ::testing::Test {
 protected:
  using Mode = testing::TunnelProxy::Mode;
  void SetUp() override {
    leaf = ca.issue("storage", "IP:127.0.0.1,DNS:localhost");
    storage = std::make_unique<Running<httplib::SSLServer>>(leaf.cert_file.c_str(), leaf.key_file.c_str());
    storage->server.Get("/file", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("through the tunnel", "application/octet-stream");
    });
    storage->server.Post("/upload", [this](const httplib::Request&, httplib::Response& res) {
      ++uploads;
      res.status = 204;
    });
    storage->start();
  }
  // HTTPS_PROXY is written last and so replaces an entry of that name in env; other entries, such
  // as NO_PROXY, are kept. The CA file is needed because the client verifies the storage's
  // certificate through the tunnel.
  TransferSettings through(const testing::TunnelProxy& proxy, std::map<std::string, std::string> env = {}) {
    env["HTTPS_PROXY"] = proxy.url();
    TransferSettings settings;
    settings.ca_file = ca.ca_file();
    settings.environment = [env](const char* name) -> std::optional<std::string> {
      auto it = env.find(name);
      return it == env.end() ? std::nullopt : std::optional(it->second);
    };
    return settings;
  }
  std::string at(const std::string& path) { return "https://127.0.0.1:" + std::to_string(storage->port) + path; }
  testing::Answer download(TransferApp& t, const std::string& name) {
    // The answer has to be queued before the command runs, since the command asks the dialog for a
    // path.
    t.dialog().answer(dir / name);
    return t.invoke("download_attachment_to_path", {{"url", at("/file")}, {"fileName", name}});
  }
  testing::Answer upload(TransferApp& t) {
    return t.invoke("upload_presigned_post", {{"url", at("/upload")},
                                              {"fields", {{"key", "uploads/a.txt"}}},
                                              {"fileName", "a.txt"},
                                              {"fileBytes", Json::array({1, 2, 3})}});
  }
  // The exact first line a tunnel request must have. It names the storage's host and port and
  // carries no path, so the proxy learns nothing of the URL beyond those two.
  std::string tunnel_request() { return "CONNECT 127.0.0.1:" + std::to_string(storage->port) + " HTTP/1.1"; }

  TempDir dir;
  TestCa ca{dir.path()};
  TestCa::Leaf leaf;
  std::atomic<int> uploads{0};
  std::unique_ptr<Running<httplib::SSLServer>> storage;
};

TEST_F(HttpsProxy, ARelayedTunnelCarriesTheDownloadAndTheUpload) {
  testing::TunnelProxy proxy(Mode::Relay);
  TransferApp t(through(proxy));
  auto saved = download(t, "a.bin");
  ASSERT_TRUE(saved.ok) << saved.value;
  EXPECT_EQ(testing::read_file(dir / "a.bin"), "through the tunnel");
  auto sent = upload(t);
  EXPECT_TRUE(sent.ok) << sent.value;
  EXPECT_EQ(sent.value, Json(nullptr));
  EXPECT_EQ(uploads, 1);
  // One CONNECT for each command: the upload opens its own tunnel and does not reuse the
  // download's.
  EXPECT_THAT(proxy.request_lines(), ::testing::ElementsAre(tunnel_request(), tunnel_request()));
}

TEST_F(HttpsProxy, ATunnelThatIsAcceptedAndThenClosedIsNoAnswer) {
  testing::TunnelProxy proxy(Mode::AcceptThenClose);
  auto response = get(at("/file"), through(proxy));
  // The proxy's acceptance of the tunnel is itself an HTTP response with a success status. Taking
  // it for the storage's answer would report an upload as done although nothing was stored.
  EXPECT_FALSE(response.answered);
  TransferApp t(through(proxy));
  auto sent = upload(t);
  EXPECT_FALSE(sent.ok);
  EXPECT_EQ(sent.value, Json(kStorageUnreachable));
  auto saved = download(t, "b.bin");
  EXPECT_EQ(saved.value, Json(kDownloadFailed));
  EXPECT_FALSE(std::filesystem::exists(dir / "b.bin"));
  EXPECT_EQ(uploads, 0);
}

TEST_F(HttpsProxy, ARefusedTunnelIsTheSecureConnectionFailure) {
  testing::TunnelProxy proxy(Mode::Refuse);
  TransferApp t(through(proxy));
  auto sent = upload(t);
  EXPECT_FALSE(sent.ok);
  // The proxy's refusal status must not reach the user as if the storage had rejected the file.
  EXPECT_EQ(sent.value, Json(kStorageUnreachable));  // not "Dosya yüklenemedi (407)."
  EXPECT_EQ(download(t, "c.bin").value, Json(kDownloadFailed));
  EXPECT_FALSE(std::filesystem::exists(dir / "c.bin"));
  // Each also holds for an empty list, so this does not count the tunnels. It shows that nothing
  // but CONNECT lines reached the proxy, for example no upload retried without a tunnel.
  EXPECT_THAT(proxy.request_lines(), ::testing::Each(tunnel_request()));
  EXPECT_EQ(uploads, 0);
}

TEST_F(HttpsProxy, AHostListedInNoProxyGoesDirect) {
  // A refusing proxy makes a wrong route visible, because a command sent through it could not
  // succeed.
  testing::TunnelProxy proxy(Mode::Refuse);
  for (const char* name : {"NO_PROXY", "no_proxy"}) {
    TransferApp t(through(proxy, {{name, "127.0.0.1"}}));
    EXPECT_TRUE(download(t, "d.bin").ok) << name;
    EXPECT_EQ(upload(t).value, Json(nullptr)) << name;
  }
  EXPECT_EQ(testing::read_file(dir / "d.bin"), "through the tunnel");
  EXPECT_THAT(proxy.request_lines(), ::testing::IsEmpty());
  // One upload for each spelling of the variable. The download ran twice as well, the second
  // replacing the first d.bin.
  EXPECT_EQ(uploads, 2);
}

}  // namespace
}  // namespace qv::shell
