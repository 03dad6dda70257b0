/*
 * Turns a request address into a complete answer from the compressed store. The address is reduced
 * to a decoded path, the path to a few candidate keys, and the first key the store knows is
 * decompressed. HTML then passes through the page policy, which may rewrite the body and yields
 * the header to send with it. The content type is settled last, from the final bytes and the
 * requested path. The functions keep no state between calls, and the store is only read.
 */
#include "asset_server.hpp"

#include <array>
#include <cstdint>

#include "framework/core/log.hpp"

namespace qv::ctx {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Gives 0 to 15, or -1 for a character that is not a hex digit; percent_decode relies on the
// negative value to leave such text alone.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XX" becomes the byte; a "%" without two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a "%4" at the very end is copied as it stands. For
    // "%41" the digits 4 and 1 give 4 * 16 + 1 = 65, the letter "A".
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        // Skips the two digits, while the loop's own step passes the "%". Decoded bytes are not
        // looked at again, so "%2541" becomes "%41" and not "A".
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Folds ASCII letters only and ignores the locale, which is enough for markup names.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_bytes(std::string_view bytes, std::size_t offset, std::string_view prefix) {
  // The length test must come first: substr throws when the offset lies beyond the end.
  return bytes.size() >= offset + prefix.size() && bytes.substr(offset, prefix.size()) == prefix;
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (lower(text[i]) != lower(prefix[i])) return false;
  return true;
}

// The markup openings that mark a text as HTML (after leading white space),
// each followed by a blank or ">".
constexpr std::array<std::string_view, 17> kHtmlOpenings = {
    "<!doctype html", "<html", "<head", "<script", "<iframe", "<h1", "<div", "<font", "<table",
    "<a", "<style", "<title", "<b", "<body", "<br", "<p", "<!--"};

bool looks_like_html(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r' ||
                              bytes[i] == '\f'))
    ++i;
  const std::string_view text = bytes.substr(i);
  for (std::string_view opening : kHtmlOpenings) {
    if (!starts_with_nocase(text, opening)) continue;
    if (opening == "<!--") return true;
    // The next character decides between openings that share a start: "<br>" fails "<b" because
    // "r" follows, then matches "<br". An opening that ends the text does not count.
    if (text.size() > opening.size() && (text[opening.size()] == ' ' || text[opening.size()] == '>')) return true;
  }
  return false;
}

// Reads the brand in bytes 8 to 11, so the caller must have checked for at least 12 bytes. A brand
// not listed counts as MP4 video.
std::string_view sniff_iso_media(std::string_view bytes) {
  const std::string_view brand = bytes.substr(8, 4);
  if (brand == "avif" || brand == "avis") return "image/avif";
  if (brand == "heic" || brand == "heix" || brand == "mif1") return "image/heif";
  if (brand == "M4A ") return "audio/mp4";
  if (brand == "qt  ") return "video/quicktime";
  return "video/mp4";
}

}  // namespace

// Walks the bytes one sequence at a time. The lead byte fixes the length and, for some leads, a
// narrower range for the second byte; this refuses overlong forms, surrogates and values above
// U+10FFFF. Valid sequences are copied unchanged.
std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // the valid range of the second byte
    if (b >= 0xC2 && b <= 0xDF) length = 2;
    else if (b == 0xE0) length = 3, low = 0xA0;
    else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) length = 3;
    else if (b == 0xED) length = 3, high = 0x9F;
    else if (b == 0xF0) length = 4, low = 0x90;
    else if (b >= 0xF1 && b <= 0xF3) length = 4;
    else if (b == 0xF4) length = 4, high = 0x8F;
    // A stray continuation byte, or a lead byte that can never be valid, is replaced on its own
    // and the scan moves on by one.
    if (length == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t k = 1;
    for (; k < length; ++k) {
      if (i + k >= n) break;
      const auto c = static_cast<std::uint8_t>(bytes[i + k]);
      const std::uint8_t lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
      if (c < lo || c > hi) break;
    }
    if (k == length) out.append(bytes.substr(i, length));
    else out += kReplacement;
    // k counts the bytes accepted so far, and the byte that broke the sequence is not consumed. So
    // E2 82 41 gives one replacement for the first two bytes and then a plain "A". As k is at
    // least 1, the loop always advances.
    i += k;
  }
  return out;
}

std::string request_path(std::string_view uri) {
  // 1. Up to the first "?" or "#", and only the path after the origin.
  uri = uri.substr(0, uri.find_first_of("?#"));
  if (auto scheme_end = uri.find("://"); scheme_end != std::string_view::npos) {
    const auto path_start = uri.find('/', scheme_end + 3);
    uri = path_start == std::string_view::npos ? std::string_view() : uri.substr(path_start);
  }
  // 2. One trailing "/".
  if (uri.ends_with('/')) uri.remove_suffix(1);
  // 3. Percent-decoding, as text.
  std::string path = utf8_lossy(percent_decode(uri));
  // 4. One leading "/"; nothing left means the page.
  if (path.starts_with('/')) path.erase(0, 1);
  if (path.empty()) path = "index.html";
  return path;
}

// Rebuilds the key one component at a time, so "a//./b\c" becomes "/a/b/c". The loop also runs
// when start equals the size, which handles a last component that may be empty; a path without
// usable components gives "/".
std::string asset_key(std::string_view path) {
  std::string key;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view component = path.substr(start, end - start);
    if (!component.empty() && component != ".") {
      key += '/';
      key += component;
    }
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

// Checks run from top to bottom and the first match wins. Binary signatures come first, then
// byte-order marks, then the looser text tests.
std::optional<std::string_view> sniff_content_type(std::string_view b) {
  using namespace std::string_view_literals;
  if (starts_with_bytes(b, 0, "\x89PNG\r\n\x1A\n"sv)) return "image/png";
  if (starts_with_bytes(b, 0, "\xFF\xD8\xFF"sv)) return "image/jpeg";
  if (starts_with_bytes(b, 0, "GIF87a"sv) || starts_with_bytes(b, 0, "GIF89a"sv)) return "image/gif";
  // The container name alone does not settle the type; the form name at byte 8 does. An unlisted
  // form matches none of the later tests either and ends as unknown.
  if (starts_with_bytes(b, 0, "RIFF"sv) && b.size() >= 12) {
    if (starts_with_bytes(b, 8, "WEBP"sv)) return "image/webp";
    if (starts_with_bytes(b, 8, "WAVE"sv)) return "audio/x-wav";
    if (starts_with_bytes(b, 8, "AVI "sv)) return "video/x-msvideo";
  }
  // The sv suffix keeps the zero bytes: this literal is four bytes long, whereas a plain C string
  // would end at its first zero and match everything.
  if (starts_with_bytes(b, 0, "\x00\x00\x01\x00"sv)) return "image/vnd.microsoft.icon";
  if (b.size() >= 12 && starts_with_bytes(b, 4, "ftyp"sv)) return sniff_iso_media(b);
  if (starts_with_bytes(b, 0, "OggS"sv)) return "audio/ogg";
  if (starts_with_bytes(b, 0, "fLaC"sv)) return "audio/x-flac";
  if (starts_with_bytes(b, 0, "ID3"sv) || starts_with_bytes(b, 0, "\xFF\xFB"sv) || starts_with_bytes(b, 0, "\xFF\xF3"sv) ||
      starts_with_bytes(b, 0, "\xFF\xF2"sv))
    return "audio/mpeg";
  if (starts_with_bytes(b, 0, "\x1A\x45\xDF\xA3"sv)) return "video/webm";
  if (starts_with_bytes(b, 0, "wOFF"sv)) return "font/woff";
  if (starts_with_bytes(b, 0, "wOF2"sv)) return "font/woff2";
  if (starts_with_bytes(b, 0, "OTTO"sv)) return "font/otf";
  if (starts_with_bytes(b, 0, "\x00\x01\x00\x00\x00"sv)) return "font/ttf";
  if (starts_with_bytes(b, 0, "%PDF-"sv)) return "application/pdf";
  if (starts_with_bytes(b, 0, "PK\x03\x04"sv)) return "application/zip";
  if (starts_with_bytes(b, 0, "\x1F\x8B"sv)) return "application/gzip";
  // The literal is split because "a" is a hex digit and would otherwise be read as part of the \x
  // escape; the same holds for the "E" below.
  if (starts_with_bytes(b, 0, "\x00" "asm"sv)) return "application/wasm";
  if (starts_with_bytes(b, 0, "\x7F" "ELF"sv)) return "application/x-executable";
  // Text with a byte-order mark says only that it is text.
  if (starts_with_bytes(b, 0, "\xEF\xBB\xBF"sv) || starts_with_bytes(b, 0, "\xFE\xFF"sv) ||
      starts_with_bytes(b, 0, "\xFF\xFE"sv))
    return "text/plain";
  // This must stand at the very first byte, whereas the HTML test skips leading white space.
  if (starts_with_nocase(b, "<?xml")) return "text/xml";
  if (looks_like_html(b)) return "text/html";
  return std::nullopt;
}

std::string_view extension_content_type(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Only the last component is searched, so a dot in a folder name does not count, and only its
  // last dot matters: "app.min.js" gives "js". The comparison is case-sensitive, so "JS" falls
  // back to "text/html".
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return "text/html";
  const std::string_view ext = name.substr(dot + 1);
  struct Entry {
    std::string_view ext, type;
  };
  static constexpr Entry kTable[] = {
      {"bin", "application/octet-stream"}, {"css", "text/css"},         {"less", "text/css"},
      {"sass", "text/css"},                {"styl", "text/css"},        {"csv", "text/csv"},
      {"html", "text/html"},               {"ico", "image/vnd.microsoft.icon"}, {"js", "text/javascript"},
      {"mjs", "text/javascript"},          {"json", "application/json"}, {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},                {"rtf", "application/rtf"},  {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
  };
  for (const Entry& e : kTable)
    if (e.ext == ext) return e.type;
  return "text/html";
}

std::string content_type_for(std::string_view path, std::string_view bytes) {
  // An SVG that begins with an XML declaration would be sniffed as "text/xml", so its extension is
  // taken before the bytes are looked at.
  if (path.ends_with(".svg")) return std::string(extension_content_type(path));
  const auto sniffed = sniff_content_type(bytes);
  // A byte-order mark says too little to overrule the name: a marked ".js" file is still
  // "text/javascript".
  if (!sniffed || *sniffed == "text/plain") return std::string(extension_content_type(path));
  return std::string(*sniffed);
}

fw::AssetResponse serve_asset(const AssetStore& store, std::string_view policy, std::string_view origin,
                              std::string_view request_uri, const NonceSource& nonce) {
  fw::AssetResponse response;
  response.headers.emplace_back("Access-Control-Allow-Origin", std::string(origin));
  const std::string path = request_path(request_uri);

  // For "invite/AbC123" the keys tried are "/invite/AbC123", "/invite/AbC123.html",
  // "/invite/AbC123/index.html" and "/index.html". An unknown path so ends at the main page and
  // not at an error, as long as the store has that page.
  const std::string candidates[] = {asset_key(path), asset_key(path + ".html"), asset_key(path + "/index.html"),
                                    "/index.html"};
  const StoredAsset* found = nullptr;
  for (std::size_t i = 0; i < std::size(candidates) && !found; ++i) {
    found = store.find(candidates[i]);
    if (!found && i + 1 < std::size(candidates))
      fw::log::debug("assets", "asset " + path + " not found; fallback to " + candidates[i + 1]);
  }

  // The error text repeats the request's path: plain text, never something the view would render.
  auto fail = [&](std::string text) {
    // Works on the shared response, so the origin header added at the top goes out with errors
    // too.
    response.status = 500;
    response.content_type = "text/plain; charset=utf-8";
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    response.body = std::move(text);
    return response;
  };
  if (!found) return fail("asset not found: " + path);
  std::optional<std::string> bytes = AssetStore::decompress(*found);
  if (!bytes) return fail("asset could not be read: " + path);

  std::string body = std::move(*bytes);
  // Tests the key that was found and not the path asked for, so the main page gets its policy even
  // when it answers as the fallback for another path.
  if (found->key.ends_with(".html")) {
    const auto digests = store.digests_for(found->key);
    PagePolicy page = apply_page_policy(policy, utf8_lossy(body), digests, nonce);
    // The header belongs to the rewritten HTML, so body and header must be taken from the same
    // result.
    body = std::move(page.html);
    response.headers.emplace_back("Content-Security-Policy", std::move(page.header));
  }
  // Must run before the body is moved away below. Sniffing comes first for most paths, so a
  // fallback page that opens with "<!doctype html>" is labelled HTML even when "missing.js" was
  // asked for.
  response.content_type = content_type_for(path, body);
  response.body = std::move(body);
  return response;
}

}  // namespace qv::ctx
