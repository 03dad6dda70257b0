// The updated program's side of the hand-over (handover_protocol.hpp): it says
// it started once set-up is done, that its page painted its first screen, and
// some seconds later that it is healthy, or ends with a failure when its page
// dies before.
#pragma once

#include "framework/core/app.hpp"
#include "framework/core/window.hpp"

namespace qv::shell {

// After a successful set-up, on the loop.
void report_started(fw::App& app);

// Every window event: the first screen, and a page that died before the
// program was healthy.
void report_window_event(fw::App& app, const fw::WindowEvent& event);

}  // namespace qv::shell
