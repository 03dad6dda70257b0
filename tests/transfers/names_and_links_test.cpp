// The file-name sanitiser and the link checks of the three commands: what
// reaches the browser, and that refused links reach neither the launcher, the
// save dialog nor the network.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "src/file_name.hpp"
#include "src/transfer_commands.hpp"
#include "src/web_url.hpp"
#include "transfer_support.hpp"

namespace qv::shell {
namespace {

using namespace std::string_literals;
using fw::Json;
using testing::TransferApp;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(SanitizeFileName, Table) {
  const std::pair<std::string, std::string> cases[] = {
      {"report.pdf", "report.pdf"},
      {"Ağustos raporu.xlsx", "Ağustos raporu.xlsx"},
      {"notes-", "notes-"},
      {"  ..\\evil/name?.txt  ", "_evil_name_.txt"},
      {"a\tb.txt", "ab.txt"},
      {"-rf.txt", "rf.txt"},
      {"name. . .", "name"},
      {"a<b>c:d\"e|f*g", "a_b_c_d_e_f_g"},
      {"CON", "_CON"},
      {"con.txt", "_con.txt"},
      {"Com1.tar.gz", "_Com1.tar.gz"},
      {"nul", "_nul"},
      {"LPT9", "_LPT9"},
      {"CONSOLE.txt", "CONSOLE.txt"},
      {"COM10.txt", "COM10.txt"},
      {"COM0.txt", "COM0.txt"},
      {"LPT0", "LPT0"},
      {"", "quorvel-ek"},
      {"   ", "quorvel-ek"},
      {"...", "quorvel-ek"},
      {"-.-", "quorvel-ek"},
      {"\x01\x1f\x7f", "quorvel-ek"},
      {"a\u00a0b.txt", "a\u00a0b.txt"},             // no-break space inside stays
      {"\u00a0a.txt\u00a0", "a.txt"},               // and goes at either end
      {"\u3000a.txt\u2028", "a.txt"},
      {"a\u0085b\u009f.txt", "ab.txt"},             // C1 controls are dropped
      {"rapor 🎉.pdf", "rapor 🎉.pdf"},
      {"a\xff.txt", "a\uFFFD.txt"},                  // a byte that is no UTF-8
      {"\u00a0-x", "x"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(sanitize_file_name(input), expected) << "[" << input << "]";
}

// A name must not mislead about what it is, nor be read as a path: direction
// overrides and invisible marks go, and a leading tilde (a home folder to the
// dialog) is replaced.
TEST(SanitizeFileName, InvisibleMarksAndALeadingTilde) {
  const std::pair<std::string, std::string> cases[] = {
      {"invoice\u202Efdp.exe", "invoicefdp.exe"},
      {"a\u200Bb\u200Cc\u200Dd\u200Ee\u200Ff.txt", "abcdef.txt"},
      {"\u202Ax\u202B\u202C\u202D.txt", "x.txt"},
      {"\u2066\u2067y\u2068\u2069.txt", "y.txt"},
      {"\u200B\u202E", "quorvel-ek"},
      {"\u200B.\u200F-z.txt", "z.txt"},
      {"\u200BCON.txt", "_CON.txt"},
      {"a\u200A\u2010\u2065b.txt", "a\u200A\u2010\u2065b.txt"},  // neighbours of the ranges stay
      {"~", "_"},
      {"~root", "_root"},
      {"  ~/x", "__x"},
      {"-~x", "_x"},
      {"\u200B~x", "_x"},
      {"~~x", "_~x"},
      {"a~b~", "a~b~"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(sanitize_file_name(input), expected) << "[" << input << "]";
}

// Every format character (general category Cf) goes, wherever it stands;
// the characters beside each range stay.
TEST(SanitizeFileName, EveryFormatCharacterIsDropped) {
  const std::pair<std::string, std::string> cases[] = {
      {"invoice\u2060.pdf", "invoice.pdf"},          // word joiner
      {"in\uFEFFvoice.pdf", "invoice.pdf"},          // byte-order mark inside
      {"a\u2061\u2062\u2063\u2064b.pdf", "ab.pdf"},  // invisible operators
      {"a\u061Cb.pdf", "ab.pdf"},                    // Arabic letter mark
      {"in\u00ADvoice.pdf", "invoice.pdf"},          // soft hyphen
      {"a\u180Eb.pdf", "ab.pdf"},                    // Mongolian vowel separator
      {"a\U000E0000\U000E0001\U000E0041\U000E007Fb.pdf", "ab.pdf"},  // tags
      {"a\u206A\u206Fb.pdf", "ab.pdf"},
      {"a\u0600\u0605\u06DD\u070F\u0890\u08E2b.pdf", "ab.pdf"},
      {"a\uFFF9\uFFFBb.pdf", "ab.pdf"},
      {"a\U000110BD\U000110CD\U00013430\U0001343F\U0001BCA0\U0001D173\U0001D17Ab.pdf", "ab.pdf"},
      {"\uFEFF\u2060.pdf", "pdf"},
      {"\u2060CON.txt", "_CON.txt"},
      {"a\u00AC\u00AE\u061B\u061D\u180D\u180F\u205F\uFEFE\uFFFC\U000E0080b.pdf",
       "a\u00AC\u00AE\u061B\u061D\u180D\u180F\u205F\uFEFE\uFFFC\U000E0080b.pdf"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(sanitize_file_name(input), expected) << "[" << input << "]";
}

// The file system takes 255 bytes of a name: a longer one is cut at a
// character boundary and keeps its extension.
TEST(SanitizeFileName, ALongNameIsCutTo255BytesKeepingItsExtension) {
  std::string turkish;
  for (int i = 0; i < 200; ++i) turkish += "ş";  // two bytes each
  const std::string ascii_stem(300, 'a');
  const std::string emoji_stem = [] {
    std::string s;
    for (int i = 0; i < 70; ++i) s += "🎉";  // four bytes each
    return s;
  }();
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {std::string(255, 'a'), std::string(255, 'a')},
      {std::string(251, 'a') + ".pdf", std::string(251, 'a') + ".pdf"},
      {ascii_stem + ".pdf", std::string(251, 'a') + ".pdf"},
      {ascii_stem, std::string(255, 'a')},
      {turkish + ".pdf", turkish.substr(0, 250) + ".pdf"},  // 251 bytes would split a "ş"
      {emoji_stem + ".txt", emoji_stem.substr(0, 248) + ".txt"},
      {"con" + ascii_stem + ".txt", "con" + std::string(248, 'a') + ".txt"},
      {"CON." + ascii_stem, "_CON." + std::string(250, 'a')},  // the extension is too long to keep
      {std::string(250, 'a') + "." + std::string(10, 'b'), std::string(244, 'a') + "." + std::string(10, 'b')},
      {std::string(254, 'a') + " . x" + ascii_stem, std::string(254, 'a')},
  };
  for (const auto& [input, expected] : cases) {
    const std::string saved = sanitize_file_name(input);
    EXPECT_LE(saved.size(), 255u) << input;
    EXPECT_EQ(saved, expected) << input;
  }
}

TEST(PathToString, BytesThatAreNoUtf8BecomeReplacementCharacters) {
  EXPECT_EQ(path_to_string("/tmp/a\xff" "b"), "/tmp/a\uFFFDb");
  EXPECT_EQ(path_to_string("/tmp/ağ.txt"), "/tmp/ağ.txt");
}

struct LinkCase {
  std::string input;
  std::optional<std::string> opened;  // what the browser receives, or
  std::string refusal;                // the text the page gets
};

TEST(OpenExternalUrl, WhatReachesTheBrowser) {
  const LinkCase cases[] = {
      {"HTTP://EXAMPLE.COM", "http://example.com/", ""},
      {"  https://Example.com:443  ", "https://example.com/", ""},
      {"http://example.com:8080/x", "http://example.com:8080/x", ""},
      {"https://ex.com/a b", "https://ex.com/a%20b", ""},
      {"https://ex.com/?a=1&b=|^()%&c=%41", "https://ex.com/?a=1&b=|^()%&c=%41", ""},
      {"https://ex.com/ş?q=ş#ş", "https://ex.com/%C5%9F?q=%C5%9F#%C5%9F", ""},
      {"https://ex.com/a\"<>`{}", "https://ex.com/a%22%3C%3E%60%7B%7D", ""},
      {"https://ÉXAMPLE.com/", "https://xn--xample-9ua.com/", ""},
      {"http://[::1]:80/", "http://[::1]/", ""},
      {"https:\\\\ex.com\\a\\b?c\\d", "https://ex.com/a/b?c\\d", ""},
      {"https://e\tx.com/\n", "https://ex.com/", ""},
      {"example.com/x", std::nullopt, kInvalidLink},
      {"http://", std::nullopt, kInvalidLink},
      {"https://", std::nullopt, kInvalidLink},
      {"http://a b.com/", std::nullopt, kInvalidLink},
      {"", std::nullopt, kInvalidLink},
      {"mailto:a@b.com", std::nullopt, kLinkSchemeRefused},
      {"file:///etc/passwd", std::nullopt, kLinkSchemeRefused},
      {"data:,x", std::nullopt, kLinkSchemeRefused},
      {"javascript:alert(1)", std::nullopt, kLinkSchemeRefused},
      {"quorvel://invite/x", std::nullopt, kLinkSchemeRefused},
      {"ftp://example.com/x", std::nullopt, kLinkSchemeRefused},
      // What the page confirmed is what opens, or nothing does: a NUL would cut
      // the link short, and no other control character belongs in one.
      {"https://ex.com/ok\0.evil.example/"s, std::nullopt, kInvalidLink},
      {"https://ex.com\0@evil.example/"s, std::nullopt, kInvalidLink},
      {"\0https://ex.com/"s, std::nullopt, kInvalidLink},
      {"https://ex.com/\0"s, std::nullopt, kInvalidLink},
      {"https://ex.com/a\x01b", std::nullopt, kInvalidLink},
      {"https://ex.com/?q=\x1b[2J", std::nullopt, kInvalidLink},
      {"https://ex.com/#\x7f", std::nullopt, kInvalidLink},
      {"\x0bhttps://ex.com/", std::nullopt, kInvalidLink},
      {"https://ex.com/\x0c", std::nullopt, kInvalidLink},
      // C1 controls are ordinary characters to the serialiser: encoded, never cut.
      {"https://ex.com/\xc2\x85", "https://ex.com/%C2%85", ""},
  };
  for (const auto& c : cases) {
    TransferApp t;
    auto answer = t.invoke("open_external_url", {{"url", c.input}});
    if (c.opened) {
      EXPECT_TRUE(answer.ok) << c.input << ": " << answer.value;
      EXPECT_EQ(answer.value, Json(nullptr)) << c.input;
      EXPECT_THAT(t.launcher().opened(), ElementsAre(*c.opened)) << c.input;
    } else {
      EXPECT_FALSE(answer.ok) << c.input;
      EXPECT_EQ(answer.value, Json(c.refusal)) << c.input;
      EXPECT_THAT(t.launcher().opened(), IsEmpty()) << c.input;
    }
  }
}

TEST(OpenExternalUrl, TheSameLinkTwiceOpensTwiceOnTheBlockingPool) {
  TransferApp t;
  EXPECT_TRUE(t.invoke("open_external_url", {{"url", "https://ex.com/"}}).ok);
  EXPECT_TRUE(t.invoke("open_external_url", {{"url", "https://ex.com/"}}).ok);
  EXPECT_THAT(t.launcher().opened(), ElementsAre("https://ex.com/", "https://ex.com/"));
  for (auto id : t.launcher().threads()) EXPECT_NE(id, std::this_thread::get_id());
  EXPECT_GE(t.app().runtime().blocking_threads(), 1u);
}

TEST(OpenExternalUrl, LauncherFailures) {
  {
    TransferApp t;
    t.backend().failures().fail("launcher.open");
    EXPECT_EQ(t.invoke("open_external_url", {{"url", "https://ex.com/"}}).value, Json(kBrowserLaunchFailed));
  }
  {
    TransferApp t;
    t.backend().failures().fail("launcher.throw");
    EXPECT_EQ(t.invoke("open_external_url", {{"url", "https://ex.com/"}}).value, Json(kLinkOpenFailed));
  }
}

TEST(TransferCommands, RefusedLinksReachNoDialogAndNoNetwork) {
  // Port 9 on loopback: anything that did try to connect would fail differently.
  struct Case {
    std::string url, download, upload;
  };
  const Case cases[] = {
      {"ftp://127.0.0.1:9/x", kFileSchemeRefused, kUploadSchemeRefused},
      {"file:///etc/passwd", kFileSchemeRefused, kUploadSchemeRefused},
      {"quorvel://x", kFileSchemeRefused, kUploadSchemeRefused},
      {"not a url", kInvalidFileLink, kInvalidUploadLink},
      {"http://", kInvalidFileLink, kInvalidUploadLink},
      {"http://127.0.0.1:9/a\0b"s, kInvalidFileLink, kInvalidUploadLink},
  };
  for (const auto& c : cases) {
    TransferApp t;
    t.dialog().answer("/nonexistent/never");
    auto down = t.invoke("download_attachment_to_path", {{"url", c.url}, {"fileName", "a.txt"}});
    EXPECT_EQ(down.value, Json(c.download)) << c.url;
    EXPECT_THAT(t.dialog().suggestions(), IsEmpty()) << c.url;
    auto up = t.invoke("upload_presigned_post",
                       {{"url", c.url}, {"fields", Json::object()}, {"fileName", "a"}, {"fileBytes", Json::array()}});
    EXPECT_EQ(up.value, Json(c.upload)) << c.url;
  }
}

TEST(TransferCommands, MistypedArgumentsAreRefusedByTheFramework) {
  TransferApp t;
  auto answer = t.invoke("upload_presigned_post", {{"url", "https://ex.com/"},
                                                   {"fields", {{"key", 1}}},
                                                   {"fileName", "a"},
                                                   {"fileBytes", Json::array()}});
  EXPECT_FALSE(answer.ok);
  EXPECT_THAT(answer.value.get<std::string>(), ::testing::StartsWith("invalid args `fields` for command `upload_presigned_post`"));
  answer = t.invoke("download_attachment_to_path", {{"url", "https://ex.com/"}});
  EXPECT_THAT(answer.value.get<std::string>(), ::testing::StartsWith("invalid args `fileName`"));
  answer = t.invoke("open_external_url", {{"url", 5}});
  EXPECT_THAT(answer.value.get<std::string>(), ::testing::StartsWith("invalid args `url`"));
  EXPECT_THAT(t.dialog().suggestions(), IsEmpty());
  EXPECT_THAT(t.launcher().opened(), IsEmpty());
}

}  // namespace
}  // namespace qv::shell
