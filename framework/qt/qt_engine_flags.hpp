// Engine flags the shell chooses for the machine it runs on (never taken
// from the command line).
#pragma once

#include <string>
#include <vector>

namespace qv::fw::qt {

// Whether the machine offers a GPU render node (/dev/dri/renderD*).
bool machine_has_gpu();

// The cores this process may run on (its affinity mask), at least one.
int usable_cores();

// Raster threads a renderer gets at least where the processor draws every tile.
inline constexpr int kMinimumRasterThreads = 2;

// Without a GPU the engine's GL would be Mesa's software rasteriser in the
// browser process, compositing every frame through emulated GL; Chromium's own
// software compositor draws the same frames far sooner. Its tiles are then
// rastered on the processor: on two or three cores the engine would give them
// a single thread, and each of the first screens would wait a few hundred
// milliseconds for its tiles one after another (measured under three cores:
// sign-in painted ~740 ms after the start with one thread, ~560 ms with two).
std::vector<std::string> engine_flags(bool has_gpu, int usable_cores);

// Qt's side of the same choice, as environment variables Qt reads when the
// application starts. Without a GPU nothing the shell draws goes through GL:
// - QT_QUICK_BACKEND=software: the view's own scene graph would set up an
//   emulated GL context on first show, which holds the event loop (and with it
//   the first navigation) for a few hundred milliseconds; its software
//   renderer draws the engine's frames at once.
// - QT_XCB_GL_INTEGRATION=none: the window system's GL would still load Mesa's
//   software driver and make a context for the engine to share on start, for
//   nobody to use (the first navigation came about 150 ms later under three
//   cores). The engine's renderers keep their compositor thread either way.
// Empty where Qt's defaults serve.
struct EnvironmentDefault {
  const char* name;
  const char* value;
};
std::vector<EnvironmentDefault> toolkit_environment(bool has_gpu);

}  // namespace qv::fw::qt
