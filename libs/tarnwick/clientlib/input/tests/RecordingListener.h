/*
 * Turns listener calls into lines of text, so that a test can compare a whole sequence of input
 * events with one equality check. The overrides that carry arguments pass them to Record, which
 * formats the line, stores it with its time and returns the preset answer. Lines pile up over the
 * recorder's life, and a test that wants a fresh start clears calls itself. There is no lock, so a
 * test that is called back on another thread must join that thread before it reads.
 */
#pragma once
// An input listener that writes each call as a line of text, e.g.
// "keyPressed 33" or "pointerPressed 0,4,10,12", and answers `answer`.
// Times are kept apart, in times.

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tarnwick/clientlib/input/InputListener.h"

namespace mrth::tarnwick::input::test {

class RecordingListener : public InputListener {
public:
    explicit RecordingListener(bool answer = true) : answer(answer) {}

    bool keyPressed(std::int32_t code, std::uint64_t t) override {
        return Record(t, "keyPressed", code);
    }
    bool keyRepeated(std::int32_t code, std::uint64_t t) override {
        return Record(t, "keyRepeated", code);
    }
    bool keyReleased(std::int32_t code, std::uint64_t t) override {
        return Record(t, "keyReleased", code);
    }
    bool keyTyped(std::uint16_t character, std::uint64_t t) override {
        // The 16-bit type prints as a number and not as a glyph, so an a is written as 97.
        return Record(t, "keyTyped", character);
    }
    bool pointerPressed(std::int32_t p, std::int32_t b, std::int32_t x, std::int32_t y,
                        std::uint64_t t) override {
        return Record(t, "pointerPressed", p, b, x, y);
    }
    bool pointerReleased(std::int32_t p, std::int32_t b, std::int32_t x, std::int32_t y,
                         std::uint64_t t) override {
        return Record(t, "pointerReleased", p, b, x, y);
    }
    bool pointerDragged(std::int32_t p, std::int32_t x, std::int32_t y, std::uint64_t t) override {
        return Record(t, "pointerDragged", p, x, y);
    }
    bool mouseMoved(std::int32_t x, std::int32_t y, std::uint64_t t) override {
        return Record(t, "mouseMoved", x, y);
    }
    bool pointerLost(std::int32_t x, std::int32_t y, std::uint64_t t) override {
        return Record(t, "pointerLost", x, y);
    }
    bool auxiliaryEvent(std::int32_t v, std::uint64_t t) override {
        return Record(t, "auxiliaryEvent", v);
    }
    bool textEntryMode(std::int32_t v, std::uint64_t t) override {
        return Record(t, "textEntryMode", v);
    }
    bool textCommand(TextCommand c, std::uint64_t t) override {
        // The cast lets the command print as its number.
        return Record(t, "textCommand", static_cast<std::int32_t>(c));
    }
    // No time is stored for a reset, so after one the indices of calls and times no longer match.
    void reset() override { calls.push_back("reset"); }
    bool globalMouseButton(std::int32_t x, std::int32_t y, std::int32_t m,
                           std::int32_t d) override {
        // The hook call carries no time, and 0 is stored to keep times in step with calls.
        return Record(0, "globalMouseButton", x, y, m, d);
    }

    bool answer;
    std::vector<std::string> calls;
    std::vector<std::uint64_t> times;

private:
    // The fold prints the arguments from left to right. The separator is a space before the first
    // and a comma from then on, which gives "pointerPressed 0,4,10,12". With no arguments it stays
    // unused, hence the attribute.
    template <typename... Args>
    bool Record(std::uint64_t timeMs, const char* name, Args... args) {
        std::ostringstream line;
        line << name;
        [[maybe_unused]] const char* separator = " ";
        ((line << separator << args, separator = ","), ...);
        calls.push_back(line.str());
        times.push_back(timeMs);
        return answer;
    }
};

}  // namespace mrth::tarnwick::input::test
