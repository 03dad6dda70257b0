#include "tools/embed/embed.hpp"

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace qv::embed {

namespace fs = std::filesystem;

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), lower);
  return out;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// One start tag of the page, as far as the checks need it.
struct Tag {
  std::string name;  // lower case
  std::vector<std::pair<std::string, std::string>> attributes;  // names in lower case
  std::size_t begin = 0, end = 0;  // from "<" to just after ">"

  const std::string* attribute(std::string_view attr) const {
    for (const auto& [n, v] : attributes)
      if (n == attr) return &v;
    return nullptr;
  }
};

// Reads the start tag at `pos` (html[pos] == '<' followed by a letter).
Tag read_tag(std::string_view html, std::size_t pos) {
  Tag tag;
  tag.begin = pos;
  std::size_t i = pos + 1;
  while (i < html.size() && !is_space(html[i]) && html[i] != '>' && html[i] != '/') tag.name += lower(html[i++]);
  while (i < html.size() && html[i] != '>') {
    if (is_space(html[i]) || html[i] == '/') {
      ++i;
      continue;
    }
    std::string name;
    while (i < html.size() && !is_space(html[i]) && html[i] != '>' && html[i] != '=' && html[i] != '/')
      name += lower(html[i++]);
    while (i < html.size() && is_space(html[i])) ++i;
    std::string value;
    if (i < html.size() && html[i] == '=') {
      ++i;
      while (i < html.size() && is_space(html[i])) ++i;
      if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
        const char quote = html[i++];
        const std::size_t close = html.find(quote, i);
        const std::size_t stop = close == std::string_view::npos ? html.size() : close;
        value = std::string(html.substr(i, stop - i));
        i = stop == html.size() ? stop : stop + 1;
      } else {
        while (i < html.size() && !is_space(html[i]) && html[i] != '>') value += html[i++];
      }
    }
    if (!name.empty()) tag.attributes.emplace_back(std::move(name), std::move(value));
  }
  tag.end = i < html.size() ? i + 1 : html.size();
  return tag;
}

struct ScriptElement {
  Tag tag;
  std::string_view text;  // between the start tag and </script>
};

// Walks the page's start tags, skipping comments, declarations and the raw
// text of elements whose content is not markup.
template <typename OnTag, typename OnScript>
void walk_page(std::string_view html, OnTag on_tag, OnScript on_script) {
  const std::string lower_html = lowered(html);
  std::size_t i = 0;
  while ((i = html.find('<', i)) != std::string_view::npos) {
    if (html.substr(i, 4) == "<!--") {
      const std::size_t close = html.find("-->", i + 4);
      i = close == std::string_view::npos ? html.size() : close + 3;
      continue;
    }
    const char next = i + 1 < html.size() ? html[i + 1] : '\0';
    if (!((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z'))) {
      ++i;
      continue;
    }
    Tag tag = read_tag(html, i);
    i = tag.end;
    on_tag(tag);
    if (tag.name == "script" || tag.name == "style" || tag.name == "textarea" || tag.name == "title" ||
        tag.name == "xmp" || tag.name == "noscript") {
      const std::size_t close = lower_html.find("</" + tag.name, i);
      const std::size_t stop = close == std::string_view::npos ? html.size() : close;
      if (tag.name == "script") on_script(ScriptElement{tag, html.substr(i, stop - i)});
      i = stop;
    }
  }
}

std::size_t line_of(std::string_view html, std::size_t pos) {
  return 1 + static_cast<std::size_t>(std::count(html.begin(), html.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
}

bool ends_with_any(std::string_view key, std::initializer_list<std::string_view> suffixes) {
  for (auto s : suffixes)
    if (key.ends_with(s)) return true;
  return false;
}

BrotliEncoderMode mode_for(std::string_view key) {
  if (ends_with_any(key, {".js", ".mjs", ".css", ".html", ".svg", ".json", ".txt", ".map"})) return BROTLI_MODE_TEXT;
  if (ends_with_any(key, {".woff", ".woff2", ".ttf", ".otf"})) return BROTLI_MODE_FONT;
  return BROTLI_MODE_GENERIC;
}

std::string sha256_hex(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
  std::string out;
  char buf[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", digest[i]);
    out += buf;
  }
  return out;
}

// A C++ string literal holding exactly these bytes.
std::string cpp_literal(std::string_view bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F && c != '?') {
      out += static_cast<char>(c);
    } else {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

}  // namespace

std::vector<SourceFile> read_folder(const fs::path& dir) {
  if (!fs::is_directory(dir)) throw EmbedError("the web client's build folder does not exist: " + dir.string());
  std::vector<SourceFile> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    if (!in && !in.eof()) throw EmbedError("cannot read " + entry.path().string());
    files.push_back({"/" + fs::relative(entry.path(), dir).generic_string(), std::move(content).str()});
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  return files;
}

std::vector<std::string> inline_script_findings(std::string_view html) {
  std::vector<std::string> findings;
  auto at = [&](std::size_t pos) { return " (line " + std::to_string(line_of(html, pos)) + ")"; };
  walk_page(
      html,
      [&](const Tag& tag) {
        for (const auto& [name, value] : tag.attributes) {
          if (name.size() > 2 && name.starts_with("on"))
            findings.push_back("inline event handler " + name + " on <" + tag.name + ">" + at(tag.begin));
          if ((name == "href" || name == "src" || name == "action" || name == "formaction") &&
              lowered(trim(value)).starts_with("javascript:"))
            findings.push_back("javascript: address in " + name + " of <" + tag.name + ">" + at(tag.begin));
        }
      },
      [&](const ScriptElement& script) {
        const bool has_src = script.tag.attribute("src") != nullptr;
        if (!has_src) findings.push_back("inline script" + at(script.tag.begin));
        else if (!trim(script.text).empty()) findings.push_back("script text beside a src" + at(script.tag.begin));
      });
  return findings;
}

std::optional<std::string> module_script_src(std::string_view html) {
  std::optional<std::string> found;
  walk_page(
      html, [](const Tag&) {},
      [&](const ScriptElement& script) {
        if (found) return;
        const std::string* type = script.tag.attribute("type");
        const std::string* src = script.tag.attribute("src");
        if (type && lowered(trim(*type)) == "module" && src) found = std::string(trim(*src));
      });
  return found;
}

std::optional<std::string> reference_key(std::string_view page_key, std::string_view reference) {
  reference = reference.substr(0, reference.find_first_of("?#"));
  if (reference.find("://") != std::string_view::npos || reference.starts_with("//") || reference.empty())
    return std::nullopt;
  std::string path;
  if (reference.starts_with('/')) {
    path = std::string(reference);
  } else {
    path = std::string(page_key.substr(0, page_key.rfind('/') + 1)) + std::string(reference);
  }
  // Resolve "." and ".." the way the view does.
  std::vector<std::string> parts;
  std::size_t start = 1;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    start = end + 1;
  }
  std::string key;
  for (const auto& p : parts) key += "/" + p;
  return key.empty() ? std::optional<std::string>{} : key;
}

std::string to_lf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

std::string csp_source_hash(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  unsigned char encoded[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  const int n = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
  return "'sha256-" + std::string(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(n)) + "'";
}

std::string brotli_compress(std::string_view plain, int quality, int window_bits, std::string_view key) {
  std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
  if (size == 0) size = plain.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(quality, window_bits, mode_for(key), plain.size(),
                             reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data())))
    throw EmbedError("brotli could not compress " + std::string(key));
  out.resize(size);
  return out;
}

std::optional<std::string> brotli_decompress(std::string_view compressed, std::size_t plain_size) {
  std::string out(plain_size, '\0');
  std::size_t size = out.size();
  if (BrotliDecoderDecompress(compressed.size(), reinterpret_cast<const std::uint8_t*>(compressed.data()), &size,
                              reinterpret_cast<std::uint8_t*>(out.data())) != BROTLI_DECODER_RESULT_SUCCESS ||
      size != plain_size)
    return std::nullopt;
  return out;
}

EmbedResult embed(std::vector<SourceFile> files, const EmbedOptions& options) {
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  auto find = [&files](std::string_view key) -> const SourceFile* {
    auto it = std::lower_bound(files.begin(), files.end(), key, [](const SourceFile& f, std::string_view k) { return f.key < k; });
    return it != files.end() && it->key == key ? &*it : nullptr;
  };

  EmbedResult result;
  std::string problems;
  for (const auto& file : files) {
    if (!file.key.ends_with(".html")) continue;
    result.pages.push_back(file.key);
    for (const auto& finding : inline_script_findings(file.bytes))
      problems += "\n  " + file.key.substr(1) + ": " + finding;
  }
  if (!problems.empty())
    throw EmbedError("the page would not run under the content-security policy, which refuses inline script:" + problems);

  const SourceFile* page = find("/index.html");
  if (!page) throw EmbedError("the web client's build has no index.html");
  const auto src = module_script_src(page->bytes);
  if (!src) throw EmbedError("index.html loads no module script");
  const auto main_key = reference_key("/index.html", *src);
  if (!main_key || !find(*main_key))
    throw EmbedError("index.html loads " + *src + ", which is not part of the build");
  result.main_script = *main_key;

  result.digests.push_back({*main_key, csp_source_hash(find(*main_key)->bytes)});
  for (const char* key : kWorkletScripts)
    if (const SourceFile* worklet = find(key)) result.digests.push_back({key, csp_source_hash(to_lf(worklet->bytes))});

  result.files.resize(files.size());
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_mutex;
  auto work = [&] {
    for (std::size_t i = next++; i < files.size(); i = next++) {
      try {
        const SourceFile& file = files[i];
        EmbeddedFile& out = result.files[i];
        out.key = file.key;
        out.plain_size = file.bytes.size();
        out.compressed = brotli_compress(file.bytes, options.quality, options.window_bits, file.key);
        const auto back = brotli_decompress(out.compressed, out.plain_size);
        if (!back || *back != file.bytes) throw EmbedError("brotli round trip failed for " + file.key);
      } catch (...) {
        std::lock_guard lock(failure_mutex);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  unsigned threads = options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(files.size(), 1)));
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
  return result;
}

std::string blob_bytes(const EmbedResult& result) {
  std::string blob;
  for (const auto& file : result.files) blob += file.compressed;
  return blob;
}

std::string table_source(const EmbedResult& result, const fs::path& blob_path, std::string_view blob) {
  const std::string path = fs::absolute(blob_path).string();
  if (path.find_first_of("\"\\\n") != std::string::npos)
    throw EmbedError("the build folder's path cannot be named to the assembler: " + path);

  std::ostringstream s;
  s << "// Generated by qv_embed from the web client's build; do not edit.\n"
    << "// Blob sha256 " << sha256_hex(blob) << ", " << result.files.size() << " files.\n"
    << "#include <cstdint>\n\n#include \"context/asset_store.hpp\"\n\n"
    << "// The compressed streams are assembled straight from the blob file.\n"
    << "__asm__(\n"
    << "    \".section .rodata.qv_embedded_assets,\\\"a\\\",@progbits\\n\"\n"
    << "    \".balign 16\\n\"\n"
    << "    \".globl qv_embedded_asset_blob\\n\"\n"
    << "    \".hidden qv_embedded_asset_blob\\n\"\n"
    << "    \".type qv_embedded_asset_blob, @object\\n\"\n"
    << "    \"qv_embedded_asset_blob:\\n\"\n"
    << "    \".incbin \\\"" << path << "\\\"\\n\"\n"
    << "    \".byte 0\\n\"\n"
    << "    \".size qv_embedded_asset_blob, .-qv_embedded_asset_blob\\n\"\n"
    << "    \".previous\\n\");\n\n"
    << "extern \"C\" const std::uint8_t qv_embedded_asset_blob[];\n\n"
    << "namespace qv::ctx {\n\nnamespace {\n\n";

  if (!result.files.empty()) {
    s << "const StoredAsset kAssets[] = {\n";
    std::size_t offset = 0;
    for (const auto& file : result.files) {
      s << "    {" << cpp_literal(file.key) << ", {qv_embedded_asset_blob + " << offset << ", " << file.compressed.size()
        << "}, " << file.plain_size << "},\n";
      offset += file.compressed.size();
    }
    s << "};\n\n";
  }
  if (!result.digests.empty()) {
    s << "// The main script as built, then the other scripts with LF line ends.\n";
    s << "const CspDigest kGlobalDigests[] = {\n";
    for (const auto& d : result.digests)
      s << "    {DigestKind::Script, " << cpp_literal(d.source) << "},  // " << d.key << "\n";
    s << "};\n\n";
  }
  if (!result.pages.empty()) {
    s << "const PageDigests kPageDigests[] = {\n";
    for (const auto& page : result.pages) s << "    {" << cpp_literal(page) << ", {}},\n";
    s << "};\n\n";
  }
  s << "}  // namespace\n\n"
    << "const AssetStore& embedded_store() {\n"
    << "  static const AssetStore store(" << (result.files.empty() ? "{}" : "kAssets") << ", "
    << (result.digests.empty() ? "{}" : "kGlobalDigests") << ", " << (result.pages.empty() ? "{}" : "kPageDigests")
    << ");\n"
    << "  return store;\n"
    << "}\n\n}  // namespace qv::ctx\n";
  return std::move(s).str();
}

void write_if_changed(const fs::path& path, std::string_view content) {
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream old;
      old << in.rdbuf();
      if (old.str() == content) return;
    }
  }
  fs::create_directories(path.parent_path());
  const fs::path temporary = path.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw EmbedError("cannot write " + temporary.string());
  }
  fs::rename(temporary, path);
}

}  // namespace qv::embed
