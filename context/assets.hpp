// The embedded web client, served to the view from the application origin.
#pragma once

#include "framework/core/context.hpp"

namespace qv::ctx {
// Serves the embedded store with the policy in effect for this build.
fw::AssetProtocol embedded_assets();
}  // namespace qv::ctx
