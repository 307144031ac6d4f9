/*
 * Supplies a default for each listener operation that answers false, so a consumer chain such as
 * InputEventQueue's goes on to the next priority. A derived class overrides just the operations it
 * wants and answers true there to stop the event.
 */
#pragma once
// A listener that passes every event on (consumes none): the base of
// listeners that take only some kinds of event.

#include "tarnwick/clientlib/input/InputListener.h"

namespace mrth::tarnwick::input {

class PassingInputListener : public InputListener {
public:
    // Presses and repeats are independent here: overriding one leaves the other passing events on.
    bool keyPressed(std::int32_t, std::uint64_t) override { return false; }
    bool keyRepeated(std::int32_t, std::uint64_t) override { return false; }
    bool keyReleased(std::int32_t, std::uint64_t) override { return false; }
    bool keyTyped(std::uint16_t, std::uint64_t) override { return false; }
    bool pointerPressed(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                        std::uint64_t) override {
        return false;
    }
    bool pointerReleased(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                         std::uint64_t) override {
        return false;
    }
    bool pointerDragged(std::int32_t, std::int32_t, std::int32_t, std::uint64_t) override {
        return false;
    }
    bool mouseMoved(std::int32_t, std::int32_t, std::uint64_t) override { return false; }
    bool pointerLost(std::int32_t, std::int32_t, std::uint64_t) override { return false; }
    bool auxiliaryEvent(std::int32_t, std::uint64_t) override { return false; }
    bool textEntryMode(std::int32_t, std::uint64_t) override { return false; }
    bool textCommand(TextCommand, std::uint64_t) override { return false; }
    // There is no answer to give here; a derived listener that keeps state must override this to
    // clear it.
    void reset() override {}
    bool globalMouseButton(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
        return false;
    }
};

}  // namespace mrth::tarnwick::input
