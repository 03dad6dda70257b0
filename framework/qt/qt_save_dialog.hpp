// The save dialog on Linux: a QFileDialog shown on the event loop, with no owner
// window so the main window stays usable while it is open. The caller (a
// blocking thread) waits for the user's answer.
#pragma once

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
};

}  // namespace qv::fw::qt
