#pragma once
// A listener that takes every event and does nothing with it: the target of
// the keyboard and mouse adapters until the game client gives them its queue.

#include "tarnwick/clientlib/input/InputListener.h"

namespace mrth::tarnwick::input {

class NullInputListener final : public InputListener {
public:
    // The one process-wide instance.
    static NullInputListener& instance();

    bool keyPressed(std::int32_t, std::uint64_t) override { return true; }
    bool keyRepeated(std::int32_t, std::uint64_t) override { return true; }
    bool keyReleased(std::int32_t, std::uint64_t) override { return true; }
    bool keyTyped(std::uint16_t, std::uint64_t) override { return true; }
    bool pointerPressed(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                        std::uint64_t) override {
        return true;
    }
    bool pointerReleased(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                         std::uint64_t) override {
        return true;
    }
    bool pointerDragged(std::int32_t, std::int32_t, std::int32_t, std::uint64_t) override {
        return true;
    }
    bool mouseMoved(std::int32_t, std::int32_t, std::uint64_t) override { return true; }
    bool pointerLost(std::int32_t, std::int32_t, std::uint64_t) override { return true; }
    bool auxiliaryEvent(std::int32_t, std::uint64_t) override { return true; }
    bool textEntryMode(std::int32_t, std::uint64_t) override { return true; }
    bool textCommand(TextCommand, std::uint64_t) override { return true; }
    void reset() override {}
    bool globalMouseButton(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
        return true;
    }
};

}  // namespace mrth::tarnwick::input
