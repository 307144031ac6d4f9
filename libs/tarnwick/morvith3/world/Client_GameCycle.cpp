// The logged-in game cycle: the server packets, the input replay, the
// telemetry the server hears and the world's steps, once a tick in state 30.
#include <algorithm>

#include "core/Report.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/GameStateServices.h"
#include "web/PersistentClientVars.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t CameraPacket = 29;
constexpr std::int32_t IdlePacket = 56;
constexpr std::int32_t CameraPacketTicks = 20;
constexpr std::int32_t FirstArrowKey = 96;
constexpr std::int32_t LastArrowKey = 99;

}  // namespace

std::int64_t Client::getIdleTimeRemaining() const {
    if (m_lastActivityMs < 0) return IdleTimeoutMs;
    const auto now = static_cast<std::int64_t>(nowMs());
    return std::max<std::int64_t>(0, m_lastActivityMs + IdleTimeoutMs - now);
}

void Client::runGameCycle() {
    if (m_hardError) {
        m_hardError = false;
        FatalError(__FILE__, __LINE__, "Hard error unhandled");
    }
    if (m_systemUpdateCountdown > 1) --m_systemUpdateCountdown;
    if (m_idleLogoutCountdown > 0) --m_idleLogoutCountdown;

    for (std::int32_t handled = 0; handled < MaxPacketsPerCycle && processServerPacket();
         ++handled) {
    }
    if (m_renderSuspended) return;
    if (m_gameState != GameStateInGame) {
        cancelCatchUpTicks();
        return;
    }

    ++m_overlayClock;
    dispatchInput();
    m_gestureHandler.updateLongPress();
    if (m_loginTiming.isPending()) {
        Buffer report(LoginTimingReport::BodyBytes + 1);
        m_loginTiming.writeWithLength(report);
        m_stateServices->sendPacket(LoginTimingReport::PacketType, report);
        m_loginTiming.clear();
    }
    sendCameraPacket();

    if (m_gameState != GameStateInGame) return;
    stepPlayers();
    stepNpcs();
    ++m_sceneClock;
    syncWorldMapPosition();
    for (std::int32_t& clock : m_serverView.shakeClocks) ++clock;
    if (m_persistentClientVars) m_persistentClientVars->saveIfDue();
    sendIdlePacket();
}

void Client::sendCameraPacket() {
    if (m_cameraPacketCountdown > 0) --m_cameraPacketCountdown;
    bool arrowHeld = false;
    for (std::int32_t key = FirstArrowKey; key <= LastArrowKey; ++key)
        arrowHeld = arrowHeld || m_gestureHandler.isKeyHeld(key);
    if (arrowHeld) {
        m_cameraMoved = true;
    } else if (!m_cameraMoved) {
        return;
    }
    if (m_cameraPacketCountdown > 0) return;
    m_cameraPacketCountdown = CameraPacketTicks;
    m_cameraMoved = false;
    Buffer packet(4);
    packet.writeShortLEAdd128(m_cameraYaw);
    packet.writeShort(m_cameraPitch);
    m_stateServices->sendPacket(CameraPacket, packet);
}

// Sent once a countdown while no activity is recorded; the countdown keeps
// the packet from going out every cycle.
void Client::sendIdlePacket() {
    if (getIdleTimeRemaining() >= 1 || m_idleLogoutCountdown != 0) return;
    m_idleLogoutCountdown = IdleLogoutTicks;
    const Buffer packet;
    m_stateServices->sendPacket(IdlePacket, packet);
}

}  // namespace mrth::tarnwick
