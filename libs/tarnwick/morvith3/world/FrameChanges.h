#pragma once
// Whether the next frame would show anything the last drawn one does not.
// The places that change what a frame shows mark it (a packet handled, an
// input event, a script run, a component marked for redraw, an actor that
// moved or turned, the camera, the layout); counters that other objects
// step at each change are followed here; and a drawn frame that shows
// something changing by itself (an animation's next frame, a blink, a
// text that runs out, a transition) asks to be drawn again at the cycle
// or the frame it changes. A frame that nothing marked is not drawn: the
// one on the screen stays. Logic thread only.

#include <cstdint>

namespace mrth::tarnwick {

class FrameChanges {
public:
    // Something shown changed: the next frame is drawn.
    void markChanged() { m_changed = true; }
    // A counter its owner steps at every change it makes: a value other
    // than the one seen before marks the frame.
    void follow(std::uint64_t& seen, std::uint64_t now) {
        if (now == seen) return;
        seen = now;
        m_changed = true;
    }

    // While a frame is drawn: what it shows changes by itself once the
    // cycle counter reaches cycle (wrapping as the counter does), at the
    // next cycle, or in every frame (it depends on the time or the tick's
    // fraction).
    void redrawAtCycle(std::int32_t cycle);
    void redrawNextCycle(std::int32_t currentCycle) {
        // The counter wraps: stepped as unsigned.
        redrawAtCycle(static_cast<std::int32_t>(static_cast<std::uint32_t>(currentCycle) + 1u));
    }
    void redrawEveryFrame() { m_everyFrame = true; }

    // Whether the frame drawn at cycle would differ from the last drawn.
    bool frameDue(std::int32_t cycle) const;
    // The frame about to be drawn: the marks so far are spent, and what
    // the drawing asks for is gathered afresh.
    void beginDrawnFrame();
    // A frame that was not drawn.
    void keptFrame() { ++m_keptFrames; }

    std::uint64_t drawnFrames() const { return m_drawnFrames; }
    std::uint64_t keptFrames() const { return m_keptFrames; }

private:
    // The first frame is drawn.
    bool m_changed = true;
    bool m_everyFrame = false;
    bool m_atCycleAsked = false;
    std::int32_t m_atCycle = 0;
    std::uint64_t m_drawnFrames = 0;
    std::uint64_t m_keptFrames = 0;
};

}  // namespace mrth::tarnwick
