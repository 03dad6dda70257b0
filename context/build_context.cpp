/*
 * Gathers the product's identity, window, policies, icons, plugin settings and access check into
 * one context, and takes over the asset handler passed in.
 */
#include "build_context.hpp"

#include "context/build_settings.hpp"
#include "context/capability.hpp"
#include "context/config.hpp"
#include "context/csp.hpp"
#include "context/default_icon.hpp"

namespace qv::ctx {

fw::Context build_context(fw::AssetProtocol assets) {
  fw::Context c;
  c.product_name = kProductName;
  c.version = kVersion;
  c.identifier = kIdentifier;
  c.windows = {main_window_config()};
  c.csp = production_csp(kServiceDomain);
  c.development_csp = development_csp(kServiceDomain);
  c.development_url = kDevelopmentUrl;
  c.distribution_directory = kDistributionDirectory;
  c.bundle_icons = bundle_icons();
  c.plugins = facility_settings();
  c.assets = std::move(assets);
  c.package = package_info();
  // Hands over the function itself; the table behind it is built at the first check and not here.
  c.access_check = is_command_allowed;
  c.default_window_icon = default_window_icon();
  return c;
}

}  // namespace qv::ctx
