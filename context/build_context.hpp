// Builds the complete application context once, before the event loop starts.
#pragma once

#include "framework/core/context.hpp"

namespace qv::ctx {

// `assets` serves the embedded web client; the context keeps it.
fw::Context build_context(fw::AssetProtocol assets);

}  // namespace qv::ctx
