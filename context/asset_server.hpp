// Serving the embedded store to the view: from a request address to the asset,
// its content type, the origin header and, for pages, the security policy.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "context/asset_store.hpp"
#include "context/csp.hpp"
#include "framework/core/context.hpp"

namespace qv::ctx {

// The request's path after the origin, without query, fragment, one trailing
// and one leading "/", percent-decoded (invalid UTF-8 replaced); "index.html" when empty.
std::string request_path(std::string_view request_uri);

// "/" + the path's components; "/" and "\" both separate, empty and "."
// components vanish, ".." stays as it is (so it finds nothing).
std::string asset_key(std::string_view path);

// Bytes as UTF-8 text; every maximal invalid sequence becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The content type the bytes' signature names, if they have a known one.
std::optional<std::string_view> sniff_content_type(std::string_view bytes);
// The content type of the path's extension; "text/html" for anything unknown.
std::string_view extension_content_type(std::string_view path);
// ".svg" paths by extension; others by signature, then by extension.
std::string content_type_for(std::string_view path, std::string_view bytes);

// Answers one request. `policy` is the policy HTML answers are served with;
// `origin` is echoed in Access-Control-Allow-Origin on every answer.
fw::AssetResponse serve_asset(const AssetStore& store, std::string_view policy, std::string_view origin,
                              std::string_view request_uri, const NonceSource& nonce = random_nonce);

}  // namespace qv::ctx
