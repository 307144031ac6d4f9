#pragma once
// One hook or request to run: argument 0 names the script (its id, or a
// world-map element for triggers 10-17), the rest are its arguments. Int
// arguments equal to a placeholder and the string "event_opbase" are
// replaced from the event's own fields when it runs. Built by the caller,
// run once, then dropped.

#include <cstdint>
#include <string>
#include <vector>

#include "tarnwick/morvith3/interface/ComponentHandle.h"
#include "tarnwick/morvith3/interface/ScriptValue.h"

namespace mrth::tarnwick {

struct ScriptEvent {
    static constexpr std::int32_t ComponentTrigger = 76;
    static constexpr std::int32_t FirstMapElementTrigger = 10;
    static constexpr std::int32_t LastMapElementTrigger = 17;

    // Int placeholders.
    static constexpr std::int32_t MouseX = static_cast<std::int32_t>(0x80000001u);
    static constexpr std::int32_t MouseY = static_cast<std::int32_t>(0x80000002u);
    static constexpr std::int32_t ComponentId = static_cast<std::int32_t>(0x80000003u);
    static constexpr std::int32_t OpIndex = static_cast<std::int32_t>(0x80000004u);
    static constexpr std::int32_t ComponentChild = static_cast<std::int32_t>(0x80000005u);
    static constexpr std::int32_t DragTargetId = static_cast<std::int32_t>(0x80000006u);
    static constexpr std::int32_t DragTargetChild = static_cast<std::int32_t>(0x80000007u);
    static constexpr std::int32_t KeyCode = static_cast<std::int32_t>(0x80000008u);
    static constexpr std::int32_t KeyChar = static_cast<std::int32_t>(0x80000009u);
    static constexpr const char* OpBasePlaceholder = "event_opbase";

    std::vector<ScriptValue> args;
    bool isMouseEvent = false;
    ComponentHandle component;
    std::int32_t mouseX = 0;
    std::int32_t mouseY = 0;
    std::int32_t opIndex = 0;
    ComponentHandle dragTarget;
    std::int32_t keyCode = 0;
    std::int32_t keyChar = 0;
    std::string opBase;
    std::int32_t nestingDepth = 0;
    std::int32_t trigger = ComponentTrigger;
};

}  // namespace mrth::tarnwick
