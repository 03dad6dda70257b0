// The five facilities the shell registers. Each keeps the settings it was created
// with; the platform parts that answer their commands sit behind the backend.
#pragma once

#include <string>
#include <vector>

#include "facility.hpp"

namespace qv::fw {

class DeepLinkFacility final : public Facility {
 public:
  std::string_view name() const override { return "deep-link"; }
  Status init(App& app, const Json& settings) override;
  bool handle(std::string_view, Invocation&) override { return false; }
  const std::vector<std::string>& schemes() const { return schemes_; }

 private:
  std::vector<std::string> schemes_;
};

class NotificationFacility final : public Facility {
 public:
  std::string_view name() const override { return "notification"; }
  Status init(App&, const Json&) override { return {}; }
  bool handle(std::string_view, Invocation&) override { return false; }
};

class GlobalShortcutFacility final : public Facility {
 public:
  std::string_view name() const override { return "global-shortcut"; }
  Status init(App&, const Json&) override { return {}; }
  bool handle(std::string_view, Invocation&) override { return false; }
  const std::vector<std::string>& registered_shortcuts() const { return shortcuts_; }

 private:
  std::vector<std::string> shortcuts_;  // created with none
};

class AutostartFacility final : public Facility {
 public:
  explicit AutostartFacility(std::vector<std::string> launch_args) : launch_args_(std::move(launch_args)) {}
  std::string_view name() const override { return "autostart"; }
  Status init(App&, const Json&) override { return {}; }
  bool handle(std::string_view, Invocation&) override { return false; }
  const std::vector<std::string>& launch_args() const { return launch_args_; }

 private:
  std::vector<std::string> launch_args_;
};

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
