// The presigned upload against a local server: the exact form it sends, the
// media-type rules, the statuses, and what is refused before anything is sent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <regex>

#include "src/multipart.hpp"
#include "src/transfer_commands.hpp"
#include "transfer_support.hpp"

namespace qv::shell {
namespace {

using fw::Json;
using testing::Running;
using testing::TransferApp;

using Seen = testing::RecordingServer::Request;

// One recording server lives for the whole test, while each call of upload() builds its own
// application. The server's list grows over the calls of a test, so a test that wants to look at
// one request calls server.clear() first.
class Upload : public ::testing::Test {
 protected:
  std::string url(const std::string& query = "") {
    return "http://127.0.0.1:" + std::to_string(server.port()) + "/upload" + query;
  }
  // Answers what the page would get and refreshes seen with everything the server has recorded so
  // far, not just this call's request. A refused upload therefore leaves seen as it was.
  testing::Answer upload(Json fields, std::string file_name = "a.bin", Json bytes = Json::array({0, 1}),
                         std::string query = "") {
    TransferApp t;
    auto answer = t.invoke("upload_presigned_post", {{"url", url(query)},
                                                     {"fields", std::move(fields)},
                                                     {"fileName", file_name},
                                                     {"fileBytes", bytes}});
    seen = server.requests();
    return answer;
  }
  std::string header(const Seen& s, const std::string& name) {
    auto it = s.headers.find(name);
    return it == s.headers.end() ? "<none>" : it->second;
  }
  std::string boundary_of(const Seen& s) {
    std::string type = header(s, "content-type");
    const std::string prefix = "multipart/form-data; boundary=";
    // EXPECT rather than ASSERT, because ASSERT can only return from a void function and this one
    // returns the boundary.
    EXPECT_EQ(type.rfind(prefix, 0), 0u) << type;
    return type.substr(prefix.size());
  }

  testing::RecordingServer server;
  std::vector<Seen> seen;
};

// The expected body below puts key before Content-Type, which holds only when a parsed object
// keeps the order of its text instead of sorting its names.
Json ordered(const char* text) { return Json::parse(text); }

TEST_F(Upload, SendsTheFieldsInOrderThenTheFileExactly) {
  auto answer = upload(ordered(R"({"key":"u/a.png","Content-Type":"image/png","my field":"v","ş":"x"})"),
                       "a\"b\\c ğ.png", Json::array({0, 1, 255}));
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_EQ(answer.value, Json(nullptr));
  ASSERT_EQ(seen.size(), 1u);
  const Seen& s = seen[0];
  const std::string b = boundary_of(s);
  EXPECT_TRUE(std::regex_match(b, std::regex("[0-9a-f]{16}-[0-9a-f]{16}-[0-9a-f]{16}-[0-9a-f]{16}"))) << b;
  // A plain ASCII name goes into name="..." as it is. A space or a non-ASCII letter switches to
  // the name*=utf-8'' form with percent-encoding, so ş becomes %C5%9F. The file name follows
  // another rule: the quote and the backslash get a backslash before them and ğ stays as raw
  // UTF-8. The file bytes need their explicit length of 3, since the first is a NUL that would end
  // the string.
  const std::string expected =
      "--" + b + "\r\nContent-Disposition: form-data; name=\"key\"\r\n\r\nu/a.png\r\n" +
      "--" + b + "\r\nContent-Disposition: form-data; name=\"Content-Type\"\r\n\r\nimage/png\r\n" +
      "--" + b + "\r\nContent-Disposition: form-data; name*=utf-8''my%20field\r\n\r\nv\r\n" +
      "--" + b + "\r\nContent-Disposition: form-data; name*=utf-8''%C5%9F\r\n\r\nx\r\n" +
      "--" + b + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a\\\"b\\\\c ğ.png\"\r\n" +
      "Content-Type: image/png\r\n\r\n" + std::string("\x00\x01\xff", 3) + "\r\n" +
      "--" + b + "--\r\n";
  EXPECT_EQ(s.body, expected);
  EXPECT_EQ(s.request_line, "POST /upload HTTP/1.1");
  EXPECT_EQ(header(s, "content-length"), std::to_string(expected.size()));
  EXPECT_EQ(header(s, "accept"), "*/*");
  // Nothing else: no agent, no encodings, no chunking, no 100-continue.
  std::vector<std::string> names;
  for (const auto& [name, value] : s.headers) names.push_back(name);
  // The headers sit in a std::map under lower-case names, so they come out sorted and this list
  // must be sorted too. An extra header fails the test just as a missing one does.
  EXPECT_THAT(names, ::testing::ElementsAre("accept", "content-length", "content-type", "host"));
}

TEST_F(Upload, EveryCallHasAFreshBoundary) {
  ASSERT_TRUE(upload(Json::object()).ok);
  ASSERT_TRUE(upload(Json::object()).ok);
  // The server is not cleared between the two calls, so both requests are here to compare.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(boundary_of(seen[0]), boundary_of(seen[1]));
}

TEST_F(Upload, TheFilePartsMediaType) {
  struct Case {
    const char* fields;
    std::string expected_line;  // the file part's second header line, or "" for none
  };
  // Two spellings count, and Content-Type wins over content-type even when it comes second, so the
  // third case gives image/png. CONTENT-TYPE matches neither: it is sent as a field but gives the
  // file part no type. The value is taken whole, parameters and quotes included.
  const Case cases[] = {
      {R"({})", ""},
      {R"({"content-type":"text/plain"})", "Content-Type: text/plain"},
      {R"({"content-type":"text/plain","Content-Type":"image/png"})", "Content-Type: image/png"},
      {R"({"CONTENT-TYPE":"image/png"})", ""},
      {R"({"Content-Type":"text/plain; charset=\"utf-8\""})", "Content-Type: text/plain; charset=\"utf-8\""},
  };
  for (const auto& c : cases) {
    // Without this the second case would find two requests in seen and fail the size check.
    server.clear();
    ASSERT_TRUE(upload(ordered(c.fields), "f.bin", Json::array()).ok) << c.fields;
    ASSERT_EQ(seen.size(), 1u);
    const std::string b = boundary_of(seen[0]);
    const std::string file_head = "--" + b + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"f.bin\"\r\n" +
                                  (c.expected_line.empty() ? "" : c.expected_line + "\r\n") + "\r\n";
    // The file part is last and empty.
    EXPECT_TRUE(seen[0].body.ends_with(file_head + "\r\n--" + b + "--\r\n")) << c.fields << "\n" << seen[0].body;
    // Every field is still sent as a text part of its own.
    const Json fields = ordered(c.fields);
    // These names are plain ASCII, so the name="..." form can be searched for directly.
    for (auto& [name, value] : fields.items())
      EXPECT_NE(seen[0].body.find("name=\"" + name + "\"\r\n\r\n" + value.get<std::string>() + "\r\n"),
                std::string::npos);
  }
}

TEST_F(Upload, RefusedBeforeAnythingIsSent) {
  struct Case {
    Json fields;
    std::string file_name;
    const char* text;
  };
  // A bad media type and a line break in a name have different texts. A line break inside the
  // media type counts as the first, one in a field name or in the file name as the second.
  const Case cases[] = {
      {{{"Content-Type", "png"}}, "a", kMediaTypeRefused},
      {{{"Content-Type", ""}}, "a", kMediaTypeRefused},
      {{{"Content-Type", "image/png\r\nX-Injected: 1"}}, "a", kMediaTypeRefused},
      {{{"content-type", "image/png\n"}}, "a", kMediaTypeRefused},
      {{{"a\r\nX-Injected: 1", "v"}}, "a", kUploadFormRefused},
      {Json::object(), "a\r\nContent-Type: text/html", kUploadFormRefused},
      {Json::object(), "a\nb", kUploadFormRefused},
  };
  for (const auto& c : cases) {
    auto answer = upload(c.fields, c.file_name);
    EXPECT_FALSE(answer.ok) << c.fields;
    EXPECT_EQ(answer.value, Json(c.text)) << c.fields << " " << c.file_name;
  }
  // The server was never cleared, so an empty list here covers all seven calls, not just the last.
  EXPECT_TRUE(seen.empty());
}

TEST_F(Upload, StatusesAndNetworkFailures) {
  // A null expectation stands for success and is compared twice: with the ok flag and with the
  // answer's value. Statuses 413 and 404 have texts of their own, the other failures share one
  // that carries the number.
  const std::pair<int, Json> cases[] = {
      {200, nullptr},
      {201, nullptr},
      {204, nullptr},
      {413, kUploadTooLarge},
      {404, kStorageNotReady},
      {403, "Dosya yüklenemedi (403)."},
      {500, "Dosya yüklenemedi (500)."},
      {400, "Dosya yüklenemedi (400)."},
  };
  for (const auto& [status, expected] : cases) {
    auto answer = upload(Json::object(), "a", Json::array(), "?status=" + std::to_string(status));
    EXPECT_EQ(answer.ok, expected.is_null()) << status;
    EXPECT_EQ(answer.value, expected) << status;
  }
  TransferApp t;
  // Port 1 on loopback is expected to have no listener, so the connection itself fails and no
  // status ever arrives.
  auto refused = t.invoke("upload_presigned_post", {{"url", "http://127.0.0.1:1/upload"},
                                                    {"fields", Json::object()},
                                                    {"fileName", "a"},
                                                    {"fileBytes", Json::array()}});
  EXPECT_EQ(refused.value, Json(kStorageUnreachable));
}

TEST_F(Upload, BytesSentBesideTheArgumentsArriveWhole) {
  std::vector<std::uint8_t> bytes(3 * 1024 * 1024);
  // i * 7 alone repeats every 256 bytes; adding i >> 12 shifts the pattern by one in each
  // 4096-byte block, so byte 0 is 0 and byte 4096 is 1. Neighbouring blocks that were swapped or
  // lost would show.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 12));
  TransferApp t;
  auto future = t.start("upload_presigned_post",
                        {{"url", url()}, {"fields", {{"key", "k"}}}, {"fileName", "big.bin"}, {"fileBytes", {{"$bytes", 0}}}},
                        {bytes});
  ASSERT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_TRUE(future.get().ok);
  seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  const std::string& body = seen[0].body;
  // No content type is among the fields, so the blank line follows the file name at once and the
  // bytes start right after this marker.
  const std::string marker = "filename=\"big.bin\"\r\n\r\n";
  auto at = body.find(marker);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(body.compare(at + marker.size(), bytes.size(),
                         std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size())),
            0);
}

TEST(MediaType, Grammar) {
  // A trailing semicolon with nothing after it passes, a parameter without a value does not.
  // Spaces may stand before the semicolon, and a quoted value may hold a space but no line break.
  for (const char* good : {"image/png", "text/plain;charset=utf-8", "text/plain ; charset=\"a b\"", "a/b;", "x-a/y.b+c"})
    EXPECT_TRUE(is_valid_media_type(good)) << good;
  for (const char* bad : {"", "png", "/png", "image/", "image png", "image/png x", "a/b;c", "a/b;c=", "a/b;c=\"x",
                          "a/b\r\n", "a/b;c=\"x\ny\"", "ş/x"})
    EXPECT_FALSE(is_valid_media_type(bad)) << bad;
}

}  // namespace
}  // namespace qv::shell
