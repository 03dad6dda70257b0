// The save dialog on Linux: a QFileDialog shown on the event loop, with no owner
// window so the main window stays usable while it is open. The caller (a
// blocking thread) waits for the user's answer. It opens in a folder of its
// own choosing (the last one saved to, else the user's download folder, else
// home) with the suggestion as a plain name in it: nothing in the name moves it.
#pragma once

#include <QString>

#include "framework/core/transfer_services.hpp"

namespace qv::fw {
class App;
}

namespace qv::fw::qt {

class QtSaveDialog final : public SaveDialog {
 public:
  explicit QtSaveDialog(App*& app) : app_(app) {}
  Result<std::optional<std::filesystem::path>> choose(const std::string& suggested_name) override;

 private:
  App*& app_;
  QString last_folder_;  // only touched on the event loop
};

}  // namespace qv::fw::qt
