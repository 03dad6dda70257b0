// Qt 6.4 cannot send response headers, so the policy travels as the first
// element of <head>; it must land there whatever the page's markup looks like.
#include <gtest/gtest.h>

#include "framework/qt/qt_html.hpp"

namespace qv::fw::qt {
namespace {

// The tag expected for the policy script-src 'self'. Its single quotes stay as they are because
// the attribute is delimited by double quotes.
constexpr const char* kMeta = R"(<meta http-equiv="Content-Security-Policy" content="script-src 'self'">)";

TEST(PolicyMeta, GoesFirstIntoTheRealHead) {
  // Tag names match in any case and a head keeps its attributes. A page without a head gets one
  // right after its html tag, or at the very front when there is no html tag either.
  const std::pair<const char*, std::string> cases[] = {
      {"<!doctype html><html><head><meta charset=\"UTF-8\"></head></html>",
       std::string("<!doctype html><html><head>") + kMeta + "<meta charset=\"UTF-8\"></head></html>"},
      {"<HTML><HEAD lang=en><title>x</title></HEAD></HTML>",
       std::string("<HTML><HEAD lang=en>") + kMeta + "<title>x</title></HEAD></HTML>"},
      // A commented-out head, or a <header> element, is not the head.
      {"<!-- <head> --><html><header></header><head></head></html>",
       std::string("<!-- <head> --><html><header></header><head>") + kMeta + "</head></html>"},
      {"<html><body>no head</body></html>", std::string("<html><head>") + kMeta + "</head><body>no head</body></html>"},
      {"bare text", std::string("<head>") + kMeta + "</head>bare text"},
  };
  for (const auto& [page, expected] : cases) EXPECT_EQ(insert_policy_meta(page, "script-src 'self'"), expected) << page;
}

TEST(PolicyMeta, ThePolicyCannotLeaveItsAttribute) {
  // An unescaped quote would end the content attribute and turn onload into an attribute of its
  // own. The ampersand must be escaped exactly once: handling it after the others would turn &lt;
  // into &amp;lt;.
  const std::string out = insert_policy_meta("<head></head>", R"(a" onload="x<b>&)");
  EXPECT_EQ(out, R"(<head><meta http-equiv="Content-Security-Policy" content="a&quot; onload=&quot;x&lt;b&gt;&amp;"></head>)");
}

TEST(PolicyMeta, LeavesOutWhatOnlyAHeaderMaySet) {
  // Directives are split at semicolons, trimmed, dropped by name in any letter case and joined
  // again with "; ". The whole name is compared, so frame-ancestors-x stays, and a policy of
  // nothing but dropped directives becomes empty.
  const std::pair<const char*, const char*> cases[] = {
      {"default-src 'self'; frame-ancestors 'none'; script-src 'self'", "default-src 'self'; script-src 'self'"},
      {"frame-ancestors 'none'", ""},
      {" FRAME-ANCESTORS 'none' ;img-src data: ; report-uri /r; sandbox;", "img-src data:"},
      {"frame-ancestors-x a; child-src 'self'", "frame-ancestors-x a; child-src 'self'"},
  };
  for (const auto& [header, meta] : cases) EXPECT_EQ(meta_policy(header), meta) << header;
  // The insertion filters the policy itself, so callers can pass the header's text unchanged.
  EXPECT_EQ(insert_policy_meta("<head></head>", "frame-ancestors 'none'; script-src 'self'"),
            std::string("<head>") + kMeta + "</head>");
}

}  // namespace
}  // namespace qv::fw::qt
