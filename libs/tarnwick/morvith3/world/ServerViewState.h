#pragma once
// What the server's camera, minimap, hint-arrow, audio-free view and zone
// packets leave on the client, read by the camera, the minimap and the
// zone updates each cycle.

#include <array>
#include <cstdint>
#include <string>

namespace mrth::tarnwick {

struct CameraShake {
    bool on = false;
    std::array<std::int32_t, 3> values{};
    std::int32_t phase = 0;
};

struct ScriptedCameraPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t height = 0;
    std::int32_t speed = 0;
    std::int32_t acceleration = 0;
};

struct HintArrow {
    std::int32_t kind = 0;
    std::int32_t npcIndex = -1;
    std::int32_t playerIndex = -1;
    std::int32_t tileX = 0;
    std::int32_t tileY = 0;
    std::int32_t height = 0;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
};

// The world a transfer packet names, for the world-hop state to connect to.
struct WorldTransfer {
    std::string host;
    std::int32_t worldId = 0;
    std::int32_t flags = 0;
};

struct ServerViewState {
    std::int32_t zoneX = 0;
    std::int32_t zoneY = 0;
    bool scriptedCamera = false;
    bool cameraMoving = false;
    ScriptedCameraPoint cameraPosition;
    ScriptedCameraPoint cameraTarget;
    std::array<CameraShake, 5> shakes{};
    std::int32_t cameraMode = 0;
    std::int32_t cameraSnapValue = 0;
    std::int32_t cameraSnapRequests = 0;
    std::int32_t minimapState = 0;
    // The walk destination (region tiles; 0, 0: none), set only by
    // Client::setDestination.
    std::int32_t destinationX = 0;
    std::int32_t destinationY = 0;
    HintArrow hintArrow;
    std::int32_t serverTicks = 0;
    WorldTransfer transfer;
};

}  // namespace mrth::tarnwick
