/*
 * Keeps the settings as given, checking nothing, so init cannot report failure.
 */
#include "updater.hpp"

namespace qv::fw {

Status UpdaterFacility::init(App&, const Json& settings) {
  settings_ = settings;
  return {};
}

}  // namespace qv::fw
