#include "assets.hpp"

#include "context/asset_server.hpp"
#include "context/asset_store.hpp"
#include "context/csp.hpp"

namespace qv::ctx {

// Every request decompresses afresh from the read-only store; nothing is cached.
fw::AssetProtocol embedded_assets() {
  return [policy = policy_in_effect()](std::string_view origin, std::string_view request_uri) {
    return serve_asset(embedded_store(), policy, origin, request_uri);
  };
}

}  // namespace qv::ctx
