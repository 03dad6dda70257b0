// What a backend without a save dialog or a browser launcher answers.
#include "backend.hpp"

namespace qv::fw {

namespace {

struct NoSaveDialog final : SaveDialog {
  Result<std::optional<std::filesystem::path>> choose(const std::string&) override {
    return make_error("save dialogs are not available on this platform");
  }
};

struct NoUrlLauncher final : UrlLauncher {
  Status open(const std::string&) override { return make_error("opening links is not available on this platform"); }
};

}  // namespace

SaveDialog& Backend::save_dialog() {
  static NoSaveDialog none;
  return none;
}
UrlLauncher& Backend::url_launcher() {
  static NoUrlLauncher none;
  return none;
}

}  // namespace qv::fw
