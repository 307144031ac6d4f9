#pragma once
// The camera's view of the running client: the local player, the plane,
// held keys, the pointer, the camera preference, the cycle, the region base
// and the free camera's exit packet. Logic thread only.

#include "tarnwick/morvith3/world/camera/CameraWorld.h"

namespace mrth::tarnwick {

class Client;

class ClientCameraWorld final : public CameraWorld {
public:
    // client outlives this view.
    explicit ClientCameraWorld(Client& client) : m_client(&client) {}

    bool localPlayer(Player& player) const override;
    std::int32_t plane() const override;
    bool keyHeld(std::int32_t code) const override;
    // No pointer interaction drags the camera until the interface input
    // has that state.
    bool draggingCamera() const override { return false; }
    void activePointer(std::int32_t& x, std::int32_t& y) const override;
    void firstPointer(std::int32_t& x, std::int32_t& y) const override;
    float cameraSensitivity() const override;
    // No login reply field carries it yet: the free camera reports nothing.
    std::int32_t freeCameraReportLevel() const override { return 0; }
    std::int32_t gameCycle() const override;
    std::int32_t regionBaseX() const override;
    std::int32_t regionBaseY() const override;
    void sendFreeCameraExit() override;
    // Only reached with a report level of 2 or more (see above).
    void sendTilePosition(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}

private:
    Client* m_client;
};

}  // namespace mrth::tarnwick
