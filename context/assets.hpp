// The embedded web client, served to the view from the application origin.
#pragma once

#include "framework/core/context.hpp"

namespace qv::ctx {
fw::AssetProtocol embedded_assets();
}  // namespace qv::ctx
