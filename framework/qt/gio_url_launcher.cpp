#include "gio_url_launcher.hpp"

#include <gio/gio.h>

namespace qv::fw::qt {

Status GioUrlLauncher::open(const std::string& url) {
  // Only web links ever get here; anything else could name a local program or file.
  if (!url.starts_with("http://") && !url.starts_with("https://")) return make_error("not a web link");
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    std::string message = error ? error->message : "no handler";
    if (error) g_error_free(error);
    return make_error("cannot open the link: " + message);
  }
  return {};
}

}  // namespace qv::fw::qt
