/*
 * Gives the camera its view of the running client and carries its reports back as packets. Nothing
 * is cached here: each query asks the client again, so two calls in one cycle can differ if the
 * client's state changed between them. The results are plain numbers and flags, which keeps the
 * client's own types out of the camera's interface.
 */
#include "tarnwick/morvith3/world/ClientCameraWorld.h"

#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/Player.h"
#include "web/GamePreferences.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t FreeCameraExitPacket = 72;
constexpr std::int32_t AnchoredDragState = 12;

}  // namespace

// Player is the camera's own struct here, so the world's player needs its namespace spelled out.
// With no local player this returns false and leaves player untouched; test the result before
// reading the fields.
bool ClientCameraWorld::localPlayer(Player& player) const {
    const std::shared_ptr<tarnwick::Player> local = m_client->localPlayer();
    if (!local) return false;
    player.fineX = local->m_fineX;
    player.fineY = local->m_fineY;
    player.pathX = local->m_pathX[0];
    player.pathY = local->m_pathY[0];
    return true;
}

std::int32_t ClientCameraWorld::plane() const {
    return m_client->plane();
}

bool ClientCameraWorld::keyHeld(std::int32_t code) const {
    return m_client->gestureHandler().isKeyHeld(code);
}

bool ClientCameraWorld::draggingCamera() const {
    return m_client->gestureHandler().state() == AnchoredDragState;
}

// Follows whichever pointer the gesture handler counts as active, while firstPointer stays on
// index 0 whatever is active.
void ClientCameraWorld::activePointer(std::int32_t& x, std::int32_t& y) const {
    const input::TouchGestureHandler& gestures = m_client->gestureHandler();
    x = gestures.currentX(gestures.activePointer());
    y = gestures.currentY(gestures.activePointer());
}

void ClientCameraWorld::firstPointer(std::int32_t& x, std::int32_t& y) const {
    const input::TouchGestureHandler& gestures = m_client->gestureHandler();
    x = gestures.currentX(0);
    y = gestures.currentY(0);
}

float ClientCameraWorld::cameraSensitivity() const {
    GamePreferences* const preferences = m_client->gamePreferences();
    // Without preferences the factor is 1.0.
    return preferences ? preferences->cameraSensitivity().value() : 1.0f;
}

std::int32_t ClientCameraWorld::freeCameraReportLevel() const {
    return m_client->account().rightsLevel;
}

std::int32_t ClientCameraWorld::gameCycle() const {
    return m_client->cycleCount();
}

std::int32_t ClientCameraWorld::regionBaseX() const {
    return m_client->regionBaseX();
}

std::int32_t ClientCameraWorld::regionBaseY() const {
    return m_client->regionBaseY();
}

void ClientCameraWorld::sendFreeCameraExit() {
    // The body stays empty: the packet number alone is the message, and the result of sending is
    // dropped.
    const Buffer body;
    (void)m_client->sendClientBody(FreeCameraExitPacket, body);
}

void ClientCameraWorld::sendTilePosition(std::int32_t x, std::int32_t y, std::int32_t level,
                                         std::int32_t flag) {
    // Any non-zero flag is sent as true, so 1 and 2 look the same to the client.
    m_client->sendTilePosition(x, y, level, flag != 0);
}

}  // namespace mrth::tarnwick
