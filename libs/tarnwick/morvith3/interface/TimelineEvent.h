#pragma once
// One event of a loading-screen layer's time line or of one of its labels.
// Events are addressed at one current property of a widget of the same
// screen; the lists that hold them never move them once built, so a running
// tween is found by its event's address.

#include <cstdint>
#include <string>
#include <utility>

namespace mrth::tarnwick {

struct TimelineEvent {
    enum Kind : std::int32_t { SetFlag = 0, SetValue = 1, Tween = 2, Jump = 3, PlayLabel = 4 };

    std::int32_t kind = SetFlag;
    bool* flag = nullptr;            // SetFlag
    std::int32_t* number = nullptr;  // SetValue, Tween
    std::string label;               // PlayLabel
    // The flag (0 false), the value, the tween's end value, or the jump time.
    std::int32_t value = 0;
    // Tween only: the property's value when the tween started, and the layer
    // time at which it reaches its end value.
    std::int32_t startValue = 0;
    std::uint32_t endTime = 0;

    static TimelineEvent show(bool& visible, bool shown = true) {
        return {SetFlag, &visible, nullptr, {}, shown ? 1 : 0, 0, 0};
    }
    static TimelineEvent set(std::int32_t& property, std::int32_t to) {
        return {SetValue, nullptr, &property, {}, to, 0, 0};
    }
    static TimelineEvent tween(std::int32_t& property, std::int32_t to, std::uint32_t endTime) {
        return {Tween, nullptr, &property, {}, to, 0, endTime};
    }
    static TimelineEvent jump(std::uint32_t to) {
        return {Jump, nullptr, nullptr, {}, static_cast<std::int32_t>(to), 0, 0};
    }
    static TimelineEvent play(std::string name) {
        return {PlayLabel, nullptr, nullptr, std::move(name), 0, 0, 0};
    }
};

}  // namespace mrth::tarnwick
