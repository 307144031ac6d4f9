#pragma once
// The tags of the models under the mouse, collected by the model renderers
// during one scene draw, far to near and possibly repeated; the right-click
// menu reads them until the next draw begins. One process-wide list with
// room for 1,000 tags made at start; a frame that would collect more keeps
// the first 1,000 and counts the rest as dropped.
//
// Written and read on the thread that draws the scene; unlocked.

#include <cstddef>
#include <cstdint>

#include "tarnwick/morvith3/scene/SceneObjectTag.h"

namespace mrth::tarnwick {

class PickedTags {
public:
    static constexpr std::int32_t Capacity = 1000;

    // A new list for the mouse at (x, y) in viewport pixels; collect is
    // whether the mouse lies in the view. Clears the frame's pick ray.
    static void begin(std::int32_t mouseX, std::int32_t mouseY, bool collect);
    static void add(SceneTagValue tag);
    [[nodiscard]] static std::int32_t getCount();
    // index in 0..count - 1.
    [[nodiscard]] static SceneTagValue getTag(std::int32_t index);
    [[nodiscard]] static std::int32_t getX(std::int32_t index);
    [[nodiscard]] static std::int32_t getY(std::int32_t index);
    [[nodiscard]] static std::int32_t getKind(std::int32_t index);
    [[nodiscard]] static SceneTagValue getId(std::int32_t index);
    [[nodiscard]] static bool getFlag();
    [[nodiscard]] static bool isMouseAt(std::int32_t x, std::int32_t y);
    [[nodiscard]] static std::int32_t getMouseX();
    [[nodiscard]] static std::int32_t getMouseY();
    // Tags past the capacity since the start of the process.
    [[nodiscard]] static std::uint64_t droppedTags();
};

}  // namespace mrth::tarnwick
