#include "assets.hpp"

namespace qv::ctx {

// Until the web client is embedded, every address answers with a small page.
fw::AssetProtocol embedded_assets() {
  return [](std::string_view origin, std::string_view) {
    fw::AssetResponse r;
    r.content_type = "text/html";
    r.headers = {{"Access-Control-Allow-Origin", std::string(origin)}};
    r.body = "<!doctype html><html lang=\"en\"><head><meta charset=\"UTF-8\"><title>desktop</title></head>"
             "<body style=\"background:#10141a;color:#dfe2eb;font-family:sans-serif\"><div id=\"root\">Quorvel</div>"
             "</body></html>";
    return r;
  };
}

}  // namespace qv::ctx
