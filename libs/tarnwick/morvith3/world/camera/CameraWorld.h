#pragma once
// What the game view's camera reads of the client (the local player, the
// plane, held keys, the pointer, the camera preference, the cycle and the
// region base) and the two packets it sends through it. Logic thread only.

#include <cstdint>

namespace mrth::tarnwick {

// What the camera reads of the client, and the packets it sends through it.
class CameraWorld {
public:
    struct Player {
        std::int32_t fineX = 0;
        std::int32_t fineY = 0;
        // Head of the path, region tiles.
        std::int32_t pathX = 0;
        std::int32_t pathY = 0;
    };

    virtual ~CameraWorld() = default;

    // False without a local player.
    virtual bool localPlayer(Player& player) const = 0;
    virtual std::int32_t plane() const = 0;
    // By game key code.
    virtual bool keyHeld(std::int32_t code) const = 0;
    // The pointer-interaction state is camera dragging.
    virtual bool draggingCamera() const = 0;
    virtual void activePointer(std::int32_t& x, std::int32_t& y) const = 0;
    virtual void firstPointer(std::int32_t& x, std::int32_t& y) const = 0;
    virtual float cameraSensitivity() const = 0;
    // The value of the login reply that enables the free-camera report.
    virtual std::int32_t freeCameraReportLevel() const = 0;
    virtual std::int32_t gameCycle() const = 0;
    virtual std::int32_t regionBaseX() const = 0;
    virtual std::int32_t regionBaseY() const = 0;
    // Client packet 72, empty: the free camera was left.
    virtual void sendFreeCameraExit() = 0;
    virtual void sendTilePosition(std::int32_t x, std::int32_t y, std::int32_t level,
                                  std::int32_t flag) = 0;

protected:
    CameraWorld() = default;
    CameraWorld(const CameraWorld&) = default;
    CameraWorld& operator=(const CameraWorld&) = default;
};

}  // namespace mrth::tarnwick
