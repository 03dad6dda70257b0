// Engine flags the shell chooses for the machine it runs on (never taken
// from the command line).
#pragma once

#include <string>
#include <vector>

namespace qv::fw::qt {

// Whether the machine offers a GPU render node (/dev/dri/renderD*).
bool machine_has_gpu();

// Without a GPU the engine's GL would be Mesa's software rasteriser in the
// browser process, compositing every frame through emulated GL; Chromium's own
// software compositor draws the same frames far sooner.
std::vector<std::string> engine_flags(bool has_gpu);

// Qt's side of the same choice: without a GPU the view's own scene graph would
// set up an emulated GL context on first show, which holds the event loop (and
// with it the first navigation) for a few hundred milliseconds; its software
// renderer draws the engine's frames at once. Null where Qt's default serves.
const char* scene_graph_backend(bool has_gpu);

}  // namespace qv::fw::qt
