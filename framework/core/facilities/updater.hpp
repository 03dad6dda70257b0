// The update facility: keeps its settings ({"endpoints", "pubkey", "windows":
// {"installMode"}}) for the updater the shell builds from it. The page reaches
// updates only through the shell's own commands, so no command is answered here.
#pragma once

#include "framework/core/facility.hpp"

namespace qv::fw {

class UpdaterFacility final : public Facility {
 public:
  std::string_view name() const override { return "updater"; }
  Status init(App& app, const Json& settings) override;
  bool handle(std::string_view, Invocation&) override { return false; }
  const Json& settings() const { return settings_; }

 private:
  Json settings_;
};

}  // namespace qv::fw
