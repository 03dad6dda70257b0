#pragma once

#include "framework/core/context.hpp"

namespace qv::ctx {
// The 32 x 32 application logo as raw RGBA, fully opaque: the window and tray icon.
fw::RgbaImage default_window_icon();
}  // namespace qv::ctx
