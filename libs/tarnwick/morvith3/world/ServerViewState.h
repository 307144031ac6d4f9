#pragma once
// What the server's camera-snap, hint-arrow, audio-free view and zone
// packets leave on the client, read by the camera, the minimap and the
// zone updates each cycle.

#include <cstdint>
#include <string>

namespace mrth::tarnwick {

// The fields of a set-position or set-look-at camera command.
struct CameraCommand {
    std::int32_t tileX = 0;
    std::int32_t tileY = 0;
    std::int32_t height = 0;
    std::int32_t baseSpeed = 0;
    std::int32_t perMille = 0;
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
    // The value of the last camera-snap packet; the free camera's tile
    // report echoes it. The camera itself is the client's ViewCamera.
    std::int32_t cameraSnapValue = 0;
    // The walk destination (region tiles; 0, 0: none), set only by
    // Client::setDestination.
    std::int32_t destinationX = 0;
    std::int32_t destinationY = 0;
    HintArrow hintArrow;
    std::int32_t serverTicks = 0;
    WorldTransfer transfer;
};

}  // namespace mrth::tarnwick
