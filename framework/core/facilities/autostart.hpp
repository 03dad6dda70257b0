// Start at sign-in for the page: the system starts the program with the launch
// arguments the facility was created with (the shell gives it "--hidden").
//
// Commands: is_enabled -> boolean, enable -> null, disable -> null.
#pragma once

#include <string>
#include <vector>

#include "framework/core/autostart_service.hpp"
#include "framework/core/facility.hpp"

namespace qv::fw {

class AutostartFacility final : public Facility {
 public:
  explicit AutostartFacility(std::vector<std::string> launch_args) : launch_args_(std::move(launch_args)) {}
  std::string_view name() const override { return "autostart"; }
  Status init(App& app, const Json& settings) override;
  bool handle(std::string_view command, Invocation& invocation) override;
  const std::vector<std::string>& launch_args() const { return launch_args_; }
  // What the system is asked to start.
  AutostartEntry entry() const;

 private:
  App* app_ = nullptr;
  std::vector<std::string> launch_args_;
};

}  // namespace qv::fw
