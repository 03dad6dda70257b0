// Recording fakes of the save dialog and the browser launcher for the headless
// backend. The dialog answers from a script; with nothing scripted it cancels.
// Failures through the backend's FailureSet:
//   "save_dialog.open"   the dialog cannot be shown (an error, not a cancel)
//   "save_dialog.throw"  the blocking step itself fails
//   "launcher.open"      the system has no program for the link
//   "launcher.throw"     the blocking step itself fails
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/transfer_services.hpp"

namespace qv::fw::headless {

class FailureSet;

class FakeSaveDialog final : public SaveDialog {
 public:
  explicit FakeSaveDialog(FailureSet& failures) : failures_(failures) {}
  Result<std::optional<std::filesystem::path>> choose(const std::string& suggested_name) override;

  // Test controls. Answers are used in order: a path is "chosen", nullopt is a cancel.
  void answer(std::optional<std::filesystem::path> choice);
  // Called instead of a scripted answer when set (e.g. to hold the dialog open).
  void answer_with(std::function<std::optional<std::filesystem::path>(const std::string&)> chooser);
  std::vector<std::string> suggestions() const;
  std::vector<std::thread::id> threads() const;

 private:
  FailureSet& failures_;
  mutable std::mutex m_;
  std::deque<std::optional<std::filesystem::path>> answers_;
  std::function<std::optional<std::filesystem::path>(const std::string&)> chooser_;
  std::vector<std::string> suggestions_;
  std::vector<std::thread::id> threads_;
};

class FakeUrlLauncher final : public UrlLauncher {
 public:
  explicit FakeUrlLauncher(FailureSet& failures) : failures_(failures) {}
  Status open(const std::string& url) override;

  std::vector<std::string> opened() const;
  std::vector<std::thread::id> threads() const;

 private:
  FailureSet& failures_;
  mutable std::mutex m_;
  std::vector<std::string> opened_;
  std::vector<std::thread::id> threads_;
};

}  // namespace qv::fw::headless
