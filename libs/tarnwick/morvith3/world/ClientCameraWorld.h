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
    // The gesture state of an anchored drag.
    bool draggingCamera() const override;
    void activePointer(std::int32_t& x, std::int32_t& y) const override;
    void firstPointer(std::int32_t& x, std::int32_t& y) const override;
    float cameraSensitivity() const override;
    // The account's rights level from the login reply.
    std::int32_t freeCameraReportLevel() const override;
    std::int32_t gameCycle() const override;
    std::int32_t regionBaseX() const override;
    std::int32_t regionBaseY() const override;
    void sendFreeCameraExit() override;
    // Client packet 79 carrying the last camera-snap value.
    void sendTilePosition(std::int32_t x, std::int32_t y, std::int32_t level,
                          std::int32_t flag) override;

private:
    Client* m_client;
};

}  // namespace mrth::tarnwick
