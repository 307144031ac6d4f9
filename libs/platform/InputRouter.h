#pragma once
// What the frame loop asks of the window input once per pass, after the
// host events have been pumped. The window input's router implements it.

namespace mrth {

class InputRouter {
public:
    virtual ~InputRouter() = default;
    // The per-frame update of every touch observer of the default input,
    // in the order of the observer set; nothing without a default input.
    virtual void UpdateTouchObservers() = 0;
    virtual void PollGamepads() = 0;
};

}  // namespace mrth
