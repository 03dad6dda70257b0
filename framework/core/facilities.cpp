/*
 * Takes the deep link schemes from the desktop settings, skipping entries that are not texts, and
 * stores the updater's settings as a whole.
 */
#include "facilities.hpp"

namespace qv::fw {

Status DeepLinkFacility::init(App&, const Json& settings) {
  schemes_.clear();
  if (settings.is_object() && settings.contains("desktop") && settings["desktop"].contains("schemes"))
    for (const auto& scheme : settings["desktop"]["schemes"])
      if (scheme.is_string()) schemes_.push_back(scheme.get<std::string>());
  return {};
}

Status UpdaterFacility::init(App&, const Json& settings) {
  settings_ = settings;
  return {};
}

}  // namespace qv::fw
