/*
 * Plays the save dialog and the link launcher without a desktop, noting each call and the thread
 * it came from. A test scripts the dialog beforehand, with queued answers or a chooser function,
 * and reads the records afterwards. Injected failures come back as an error or as an exception.
 */
#include "headless_transfer_services.hpp"

#include <stdexcept>

#include "headless.hpp"

namespace qv::fw::headless {

Result<std::optional<std::filesystem::path>> FakeSaveDialog::choose(const std::string& suggested_name) {
  std::function<std::optional<std::filesystem::path>(const std::string&)> chooser;
  std::optional<std::filesystem::path> choice;
  {
    std::lock_guard l(m_);
    // Noted before the failure checks, so failed calls show up in suggestions() and threads() as
    // well.
    suggestions_.push_back(suggested_name);
    threads_.push_back(std::this_thread::get_id());
    if (failures_.should_fail("save_dialog.throw")) throw std::runtime_error("injected failure: save_dialog.throw");
    if (failures_.should_fail("save_dialog.open")) return make_error("injected failure: save_dialog.open");
    chooser = chooser_;
    // A chooser takes precedence and leaves the queue untouched. With one path queued, the first
    // call returns it and the second finds the queue empty, so choice stays nullopt, a cancel.
    if (!chooser && !answers_.empty()) {
      choice = std::move(answers_.front());
      answers_.pop_front();
    }
  }
  // Runs unlocked, so a chooser that blocks does not stop another thread from reading
  // suggestions().
  if (chooser) return chooser(suggested_name);
  return choice;
}

void FakeSaveDialog::answer(std::optional<std::filesystem::path> choice) {
  std::lock_guard l(m_);
  answers_.push_back(std::move(choice));
}

void FakeSaveDialog::answer_with(std::function<std::optional<std::filesystem::path>(const std::string&)> chooser) {
  std::lock_guard l(m_);
  chooser_ = std::move(chooser);
}

std::vector<std::string> FakeSaveDialog::suggestions() const {
  std::lock_guard l(m_);
  return suggestions_;
}

std::vector<std::thread::id> FakeSaveDialog::threads() const {
  std::lock_guard l(m_);
  return threads_;
}

Status FakeUrlLauncher::open(const std::string& url) {
  std::lock_guard l(m_);
  threads_.push_back(std::this_thread::get_id());
  if (failures_.should_fail("launcher.throw")) throw std::runtime_error("injected failure: launcher.throw");
  if (failures_.should_fail("launcher.open")) return make_error("injected failure: launcher.open");
  // Reached only without an injected failure, so threads_ can be longer than opened_.
  opened_.push_back(url);
  return {};
}

std::vector<std::string> FakeUrlLauncher::opened() const {
  std::lock_guard l(m_);
  return opened_;
}

std::vector<std::thread::id> FakeUrlLauncher::threads() const {
  std::lock_guard l(m_);
  return threads_;
}

}  // namespace qv::fw::headless
