#pragma once
// The process-wide tile click: a click on the game view asks the next
// scene draw to find the tile under it; the tile drawers resolve it and the
// logged-in cycle walks there. A request lasts one draw; a resolved walk
// click lasts until it is cleared. Also the tile under the picking mouse,
// rewritten by every draw.
//
// Written and read on the thread that draws the scene; unlocked.

#include <cstdint>

namespace mrth::tarnwick {

struct TileRef {
    std::int32_t x = -1;
    std::int32_t y = -1;
    std::int32_t plane = 0;
};

class ClickState {
public:
    // Answers hasClickedTile() as it was. A walk already resolved is kept
    // when this request is not a walk; otherwise the request replaces it.
    static bool setClickPosition(std::int32_t viewportX, std::int32_t viewportY, bool walk);
    static void requestWalkClick();
    [[nodiscard]] static bool hasClickedTile();
    static void clearClickedTile();

    // For the tile drawers and the end of a scene draw.
    [[nodiscard]] static bool isClickRequested();
    [[nodiscard]] static std::int32_t getClickX();
    [[nodiscard]] static std::int32_t getClickY();
    static void resolveClickedTile(std::int32_t x, std::int32_t y, std::int32_t plane);
    static void endDraw();
    [[nodiscard]] static TileRef getClickedTile();
    static void setHoveredTile(std::int32_t x, std::int32_t y, std::int32_t plane);
    [[nodiscard]] static TileRef getHoveredTile();
};

}  // namespace mrth::tarnwick
