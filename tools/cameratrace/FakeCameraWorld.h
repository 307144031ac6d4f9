#pragma once
// A client for the view camera with every answer a public field: the local
// player, held keys, the drag and pointers, and what the camera sent back.

#include <cstdint>
#include <set>
#include <vector>

#include "tarnwick/morvith3/world/camera/CameraWorld.h"

namespace mrth::test {

class FakeCameraWorld final : public tarnwick::CameraWorld {
public:
    bool localPlayer(Player& out) const override {
        out = player;
        return hasPlayer;
    }
    std::int32_t plane() const override { return level; }
    bool keyHeld(std::int32_t code) const override { return held.count(code) != 0; }
    bool draggingCamera() const override { return dragging; }
    void activePointer(std::int32_t& x, std::int32_t& y) const override {
        x = pointerX;
        y = pointerY;
    }
    void firstPointer(std::int32_t& x, std::int32_t& y) const override {
        x = firstX;
        y = firstY;
    }
    float cameraSensitivity() const override { return sensitivity; }
    std::int32_t freeCameraReportLevel() const override { return reportLevel; }
    std::int32_t gameCycle() const override { return cycle; }
    std::int32_t regionBaseX() const override { return baseX; }
    std::int32_t regionBaseY() const override { return baseY; }
    void sendFreeCameraExit() override { ++exits; }
    void sendTilePosition(std::int32_t x, std::int32_t y, std::int32_t levelSent,
                          std::int32_t flag) override {
        reports.push_back({x, y, levelSent, flag});
    }

    // Moves the player and its first path step to the fine point.
    void placePlayer(std::int32_t fineX, std::int32_t fineY) {
        player.fineX = fineX;
        player.fineY = fineY;
        player.pathX = fineX >> 7;
        player.pathY = fineY >> 7;
    }

    Player player{64 * 128 + 64, 64 * 128 + 64, 64, 64};
    bool hasPlayer = true;
    std::int32_t level = 0;
    std::set<std::int32_t> held;
    bool dragging = false;
    std::int32_t pointerX = 0;
    std::int32_t pointerY = 0;
    std::int32_t firstX = 0;
    std::int32_t firstY = 0;
    float sensitivity = 2.0f;
    std::int32_t reportLevel = 0;
    std::int32_t cycle = 1;
    std::int32_t baseX = 3200;
    std::int32_t baseY = 3100;
    std::int32_t exits = 0;
    // Each tile report: x, y, level, flag.
    std::vector<std::vector<std::int32_t>> reports;
};

}  // namespace mrth::test
