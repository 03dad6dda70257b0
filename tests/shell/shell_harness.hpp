// The shell assembled as the program assembles it, on the headless backend:
// the real builder and context, windows and tray as recording fakes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "context/build_context.hpp"
#include "framework/core/app.hpp"
#include "framework/core/log.hpp"
#include "framework/headless/headless.hpp"
#include "src/lib.hpp"
#include "src/setup.hpp"
#include "src/tray.hpp"

namespace qv::shell::testing {

struct Answer {
  bool answered = false;
  bool ok = false;
  fw::Json value;
};

struct HarnessOptions {
  std::vector<std::string> argv{"/usr/bin/quorvel"};
  std::function<void(fw::Context&)> adjust_context;
  // Operations that fail from the start, before anything is built.
  std::vector<std::string> failures;
  bool tray_host = true;
};

class Shell {
 public:
  explicit Shell(HarnessOptions options = {}) {
    fw::Context context = ctx::build_context({});
    if (options.adjust_context) options.adjust_context(context);
    auto backend = std::make_unique<fw::headless::HeadlessBackend>();
    backend_ = backend.get();
    for (auto& op : options.failures) backend_->failures().fail(op);
    backend_->headless_tray().set_host_available(options.tray_host);
    fw::ProcessInfo process;
    process.argv = std::move(options.argv);
    auto built = make_builder().build(std::move(backend), std::move(context), std::move(process));
    if (!built) {
      ADD_FAILURE() << "building the application failed: " << built.error().message;
      return;
    }
    app_ = std::move(built.value());
  }

  fw::App& app() { return *app_; }
  fw::headless::HeadlessBackend& backend() { return *backend_; }
  fw::headless::FailureSet& failures() { return backend_->failures(); }
  std::shared_ptr<fw::headless::HeadlessWindow> main() { return backend_->headless_window(kMainWindow); }

  // What the framework does once the loop is ready.
  fw::Status setup() {
    auto status = setup_app(*app_);
    if (auto window = main()) setup_operations_ = window->operations().size();
    return status;
  }

  // What was done to window `main` since the set-up step ended.
  std::vector<std::string> operations_after_setup() {
    auto ops = main()->operations();
    return {ops.begin() + static_cast<std::ptrdiff_t>(std::min(setup_operations_, ops.size())), ops.end()};
  }

  std::vector<fw::headless::MenuSnapshotEntry> menu() {
    const auto& icon = backend_->headless_tray().icon();
    if (!icon || !icon->menu) {
      ADD_FAILURE() << "no tray menu was built";
      return {};
    }
    return fw::headless::HeadlessMenus::snapshot(*icon->menu);
  }

  // The presence check items, in menu order, as (id, checked).
  std::vector<std::pair<std::string, bool>> presence_marks() {
    std::vector<std::pair<std::string, bool>> out;
    for (const auto& entry : menu())
      if (entry.kind == "submenu")
        for (const auto& child : entry.children) out.emplace_back(child.id, child.checked);
    return out;
  }

  Answer invoke(const std::string& command, fw::Json args = fw::Json::object(),
                std::string origin = fw::headless::kOrigin) {
    Answer answer;
    fw::Invocation invocation;
    invocation.command = command;
    invocation.args = std::move(args);
    invocation.window_label = kMainWindow;
    invocation.origin = std::move(origin);
    invocation.responder = std::make_shared<fw::Responder>([&answer](bool ok, fw::Json value) {
      answer.answered = true;
      answer.ok = ok;
      answer.value = std::move(value);
    });
    app_->handle_invoke(std::move(invocation));
    return answer;
  }

  // Every tray-action payload emitted from now on, as its exact bytes.
  std::vector<std::string>& record_tray_actions() {
    auto id = app_->events().listen("quorvel://tray-action", {}, [this](std::string_view, const fw::Json& payload) {
      tray_actions_.push_back(fw::dump_json(payload));
    });
    EXPECT_TRUE(id.ok());
    return tray_actions_;
  }

 private:
  std::unique_ptr<fw::App> app_;
  fw::headless::HeadlessBackend* backend_ = nullptr;
  std::vector<std::string> tray_actions_;
  std::size_t setup_operations_ = 0;
};

// Captures warnings while alive; the shipped program installs no sink.
class WarningLog {
 public:
  struct Line {
    std::string target, text;
  };
  WarningLog() {
    fw::log::set_sink([this](fw::log::Level level, std::string_view target, std::string_view text) {
      if (level == fw::log::Level::Warn) lines.push_back({std::string(target), std::string(text)});
    });
  }
  ~WarningLog() { fw::log::set_sink({}); }
  std::vector<Line> lines;
};

}  // namespace qv::shell::testing
