// System-wide shortcuts for the page (push-to-talk).
//
// Commands:
//   register {shortcuts: [accelerator], handler: channel} -> null; all or none:
//     when one cannot be taken, the ones this call took are given back
//   unregister {shortcuts: [accelerator]} -> null; a shortcut not held is no error
//   is_registered {shortcut: accelerator} -> boolean
// The channel receives {"shortcut": <text as registered>, "state": "Pressed"|"Released"}
// for every press and release; a held key's repeats are not reported.
// Registering a shortcut this process already holds moves it to the new channel.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/facility.hpp"

namespace qv::fw {

class GlobalShortcutFacility final : public Facility {
 public:
  GlobalShortcutFacility();
  std::string_view name() const override { return "global-shortcut"; }
  Status init(App& app, const Json& settings) override;
  bool handle(std::string_view command, Invocation& invocation) override;
  void page_reloaded(std::string_view window_label) override;

  // Canonical forms of the shortcuts held now; none at start.
  std::vector<std::string> registered_shortcuts() const;

  struct State;

 private:
  void register_shortcuts(Invocation& invocation);
  void unregister_shortcuts(Invocation& invocation);
  void is_registered(Invocation& invocation);

  App* app_ = nullptr;
  std::shared_ptr<State> state_;
};

}  // namespace qv::fw
