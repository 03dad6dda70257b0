// Deep links: the link the program was started with, and links that later
// processes hand to this one.
//
// Settings: {"desktop": {"schemes": ["quorvel"]}}. A command line carries a link
// when it has exactly one argument after the program path and that argument is a
// URL of a configured scheme.
//
// Commands: get_current -> [link] or null.
// Event: "deep-link://new-url", payload a list of URL texts, for every link
// that arrives while the program runs.
//
// At start the facility first tries to hand the command line to a running
// process of the same application (which then shows its window and announces
// the link); only when none takes it does this process go on starting.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/facility.hpp"

namespace qv::fw {

inline constexpr const char* kDeepLinkNewUrlEvent = "deep-link://new-url";

// The scheme of a URL text in lower case, or nullopt when the text is no URL.
std::optional<std::string> url_scheme(std::string_view text);
// The link a command line carries, by the rule above.
std::optional<std::string> command_line_link(const std::vector<std::string>& argv,
                                             const std::vector<std::string>& schemes);

class DeepLinkFacility final : public Facility {
 public:
  std::string_view name() const override { return "deep-link"; }
  Status init(App& app, const Json& settings) override;
  bool handle(std::string_view command, Invocation& invocation) override;

  const std::vector<std::string>& schemes() const { return schemes_; }
  std::optional<std::string> current() const;

 private:
  void received(const std::vector<std::string>& argv);

  App* app_ = nullptr;
  std::vector<std::string> schemes_;
  mutable std::mutex mutex_;
  std::optional<std::string> current_;
};

}  // namespace qv::fw
