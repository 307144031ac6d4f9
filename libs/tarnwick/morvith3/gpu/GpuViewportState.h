#pragma once
// The projection and clip state the recorders last set, kept on the
// recording side. Any change marks it; the next recorded command is then
// preceded by one viewport command carrying it (takeCommand).
//
// Logic thread only.

#include <cstdint>

#include "tarnwick/morvith3/gpu/DrawCommand.h"

namespace mrth::tarnwick {

struct GpuViewportState {
    ViewportChange values{0, 0, 0, 0, 0, 0, -1, 0};
    bool changed = false;

    // Appends the pending viewport command, if any, and clears the mark.
    template <class CommandList>
    void flushInto(CommandList& commands) {
        if (!changed) {
            return;
        }
        changed = false;
        DrawCommand command{};
        command.kind = DrawCommandKind::Viewport;
        command.viewport = values;
        commands.push_back(command);
    }
};

}  // namespace mrth::tarnwick
