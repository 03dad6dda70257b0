/*
 * Finds the link in a command line, at start and when a later process hands its own over. Init
 * reads the schemes, offers the command line to a running process, and if none takes it starts
 * accepting others and stores its own link. Later command lines arrive in received, which raises
 * the window and emits the link as an event. The mutex guards the stored start link; the schemes
 * are read without it.
 */
#include "deep_link.hpp"

#include <algorithm>

#include "framework/core/app.hpp"
#include "framework/core/log.hpp"

namespace qv::fw {

std::optional<std::string> url_scheme(std::string_view text) {
  auto colon = text.find(':');
  // A colon in first place would leave an empty scheme.
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!alpha(text[0])) return std::nullopt;
  std::string scheme;
  for (char c : text.substr(0, colon)) {
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return std::nullopt;
    scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  // Blanks and control characters never stand in a URL.
  if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; }))
    return std::nullopt;
  return scheme;
}

std::optional<std::string> command_line_link(const std::vector<std::string>& argv,
                                             const std::vector<std::string>& schemes) {
  if (argv.size() != 2) return std::nullopt;
  auto scheme = url_scheme(argv[1]);
  if (!scheme) return std::nullopt;
  for (const auto& configured : schemes) {
    std::string lowered;
    for (char c : configured) lowered += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // The link is returned as it was written; lower case serves the comparison alone.
    if (*scheme == lowered) return argv[1];
  }
  return std::nullopt;
}

Status DeepLinkFacility::init(App& app, const Json& settings) {
  app_ = &app;
  // The app pointer and the schemes must be in place before accept is called below, because
  // received uses both.
  schemes_.clear();
  if (settings.is_object() && settings.contains("desktop") && settings["desktop"].is_object() &&
      settings["desktop"].contains("schemes") && settings["desktop"]["schemes"].is_array())
    for (const auto& scheme : settings["desktop"]["schemes"])
      if (scheme.is_string()) schemes_.push_back(scheme.get<std::string>());

  const auto& argv = app.process().argv;
  InstanceService& instances = app.backend().instances();
  // A running process takes over; the real service ends this one here.
  if (instances.hand_over(app.context().identifier, argv)) return {};
  if (auto status = instances.accept(app.context().identifier, [this](std::vector<std::string> argv) { received(argv); });
      !status)
    log::warn("app_lib", "later starts cannot reach this process: " + status.error().message);

  auto link = command_line_link(argv, schemes_);
  {
    std::lock_guard lock(mutex_);
    current_ = link;
  }
  // The link is also stored above, so a page that starts listening after this event can still
  // fetch it with get_current.
  if (link) (void)app.events().emit(kDeepLinkNewUrlEvent, Json::array({*link}));
  return {};
}

std::optional<std::string> DeepLinkFacility::current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

bool DeepLinkFacility::handle(std::string_view command, Invocation& invocation) {
  if (command != "get_current") return false;
  auto link = current();
  // A list even for one link, the same shape as the event's payload; null when the start had none.
  invocation.responder->resolve(link ? Json::array({*link}) : Json());
  return true;
}

void DeepLinkFacility::received(const std::vector<std::string>& argv) {
  // Whoever started the program again wants to see it.
  if (!app_->context().windows.empty()) {
    // The first configured window is the one raised; if it no longer exists, the link is still
    // announced.
    if (auto window = app_->window(app_->context().windows.front().label)) {
      (void)window->unminimize();
      (void)window->show();
      (void)window->set_focus();
    }
  }
  // The start link stays what get_current answers; a reload must not replay a
  // handed-over sign-in code.
  if (auto link = command_line_link(argv, schemes_))
    (void)app_->events().emit(kDeepLinkNewUrlEvent, Json::array({*link}));
}

}  // namespace qv::fw
