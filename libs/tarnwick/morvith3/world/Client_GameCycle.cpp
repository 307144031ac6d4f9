// The logged-in game cycle: the server packets, the input replay, the
// telemetry the server hears and the world's steps, once a tick in state 30.
#include <algorithm>
#include <climits>

#include "core/Report.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/Coord.h"
#include "tarnwick/morvith3/world/EntityServices.h"
#include "tarnwick/morvith3/world/GameStateServices.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/ServerValueState.h"
#include "tarnwick/morvith3/social/HighlightStore.h"
#include "tarnwick/morvith3/world/SocialServices.h"
#include "tarnwick/morvith3/world/WorldMapServices.h"
#include "tarnwick/morvith3/world/camera/ViewCamera.h"
#include "web/PersistentClientVars.h"

namespace mrth::tarnwick {
namespace {

// Runs one tick of the logged-in game: runGameCycle takes server packets first, then replays
// input, reports clicks, mouse, keys and camera to the server, and steps the world and the
// interfaces. The senders read the gesture handler's records and keep the last sent time or
// position in members, so a report mostly carries differences from the one before. Order matters:
// packets may end the session, so the state is tested after them and again before the world steps,
// and mouse samples leave before the click they lead up to.
constexpr std::int32_t CameraPacket = 29;
constexpr std::int32_t MouseSamplesPacket = 4;
constexpr int MinMouseSamples = 40;
// Tested before a sample is written, so a packet may pass it: from 245 bytes a six-byte sample
// ends at 251, still inside the buffer's 262.
constexpr std::uint64_t MaxMouseBytes = 246;
constexpr std::int64_t MouseStepMs = 20;
constexpr std::int32_t ClickPacket = 83;
constexpr std::int32_t ClickDetailPacket = 19;
constexpr std::int32_t KeysPacket = 55;
// Fifteen bits, so that doubling the gap and adding the button bit still fits a short: 0x7FFF * 2
// + 1 is 0xFFFF.
constexpr std::int64_t MaxClickGap = 0x7FFF;
constexpr std::int64_t MaxKeyGap = 0xFFFFFF;
constexpr std::int32_t IdlePacket = 56;
constexpr std::int32_t CameraPacketTicks = 20;
constexpr std::int32_t FirstArrowKey = 96;
constexpr std::int32_t LastArrowKey = 99;
constexpr std::int32_t ShiftKeyCode = 81;
constexpr std::int32_t CtrlKeyCode = 82;

}  // namespace

// A negative m_lastActivityMs means no activity is known yet and gives the full timeout. Otherwise
// the result stops at 0 once the timeout has passed.
std::int64_t Client::getIdleTimeRemaining() const {
    if (m_lastActivityMs < 0) return IdleTimeoutMs;
    const auto now = static_cast<std::int64_t>(nowMs());
    return std::max<std::int64_t>(0, m_lastActivityMs + IdleTimeoutMs - now);
}

void Client::runGameCycle() {
    if (m_hardError) {
        // Lowered before the report, so that the next tick does not raise the same error again if
        // FatalError returns.
        m_hardError = false;
        FatalError(__FILE__, __LINE__, "Hard error unhandled");
    }
    // This countdown rests at 1 and leaves 0 alone: 3, 2, 1, 1. The idle one below runs down to 0,
    // the value sendIdlePacket waits for.
    if (m_systemUpdateCountdown > 1) --m_systemUpdateCountdown;
    if (m_idleLogoutCountdown > 0) --m_idleLogoutCountdown;

    if (m_gameState == GameStateInGame) beginLoggedInCycle();
    // Stops at the first call that handles nothing; the upper limit spreads a long burst of
    // packets over several ticks.
    for (std::int32_t handled = 0; handled < MaxPacketsPerCycle && processServerPacket();
         ++handled) {
    }
    // While suspended the packets are still taken, but input and the world stand still.
    if (m_renderSuspended) return;
    if (m_gameState != GameStateInGame) {
        cancelCatchUpTicks();
        return;
    }

    ++m_overlayClock;
    dispatchInput();
    updateLocalPlayerTile();
    if (m_loginTiming.isPending()) {
        Buffer report(LoginTimingReport::BodyBytes);
        m_loginTiming.write(report);
        (void)sendClientBody(LoginTimingReport::PacketType, report);
        m_loginTiming.clear();
    }
    // An x of -1 stands for no press. Twelve samples alone wait for more; twelve with a click go
    // out now, ahead of it.
    const bool clicked = m_gestureHandler.pressRecord().x != -1;
    if (clicked || m_gestureHandler.trailCount() >= MinMouseSamples) sendMouseSamples();
    sendClickPackets();
    sendKeysPacket();
    sendCameraPacket();
    refreshFriendChannelFlags();
    refreshClanFlags();
    updateMinimapPlane();

    if (m_gameState != GameStateInGame) return;
    updatePendingLocationChanges();
    updateSoundEffects();
    stepPlayers();
    stepNpcs();
    updateOverheadTexts();
    ++m_sceneClock;
    // Counts ticks until a frame hands them to the area sounds and sets the count back to 0, since
    // several ticks may pass between frames.
    ++m_areaSoundTicks;
    changePlaneByWheel();
    if (m_gestureHandler.focusLost()) m_textInputFocus.clearFocus();
    // The change stamps of chat and social lists take interfaceCycle;
    // the input walk, the queues, the menu, the drag and the hover run here.
    runInterfaceSteps();
    syncWorldMapPosition();
    // A walk-type menu entry waits for the scene to resolve its tile.
    if (hasPendingWalk() && Scene::hasClickedTile()) {
        // Copied and cleared before the walk completes, so that the same tile cannot answer a
        // later walk.
        const TileRef tile = Scene::getClickedTile();
        Scene::clearClickedTile();
        completePendingWalk(tile.x, tile.y, tile.plane);
    }
    // Scripts set the free camera's speeds through the client flags.
    CameraState& camera = viewCamera().state();
    // Set before the camera's cycle, so speeds changed earlier in this tick already count.
    camera.freeSpeed = m_scriptFlags.cameraTurnRate;
    camera.slowFreeSpeed = m_scriptFlags.cameraTurnRateAlt;
    // The update, the scripted move or look-at, and the shake clocks.
    viewCamera().cycle();
    if (m_persistentClientVars) m_persistentClientVars->saveIfDue();
    sendIdlePacket();
    m_socialServices->processLoginNotifications();
    applyFolderPick();
    if (m_highlightStore->hasDeferredRefresh()) m_highlightStore->flushDeferredRefresh();
    m_hiscoreLookup.handleResponse();
    dropReadyFrameSets();
    retrySkeletalAnimations();
    m_view.npcHeadIcons.expire();
}

// Runs the tile script only when the plane or tile differs from the last one seen, not on each
// step within a tile.
void Client::updateLocalPlayerTile() {
    if (!m_localPlayerHandle) return;
    const std::int32_t plane = m_plane;
    // 128 fine units make a tile: a fine x of 6464 is tile 50 of the region, and with a base of
    // 3200 the world tile is 3250.
    const std::int32_t x = (m_localPlayerHandle->m_fineX >> 7) + m_regionBaseX;
    const std::int32_t y = (m_localPlayerHandle->m_fineY >> 7) + m_regionBaseY;
    if (plane == m_localTilePlane && x == m_localTileX && y == m_localTileY) return;
    // The active player and coordinate must be in place before the script starts, as it runs
    // against them.
    m_entityServices->setScriptActivePlayer(m_localPlayerIndex);
    m_entityServices->setScriptActiveCoord(Coord(plane, x, y));
    m_entityServices->runTriggerScript(LocalPlayerTileTrigger, -1, -1);
    m_localTilePlane = plane;
    m_localTileX = x;
    m_localTileY = y;
}

// The flags that markFriendChannelUpdated and markClanUpdated raise ask for
// fresh answers.
void Client::refreshFriendChannelFlags() {
    ServerValueState& values = serverValues();
    // Many changes since the last tick cost one sort and one clearing of the players' flags.
    if (!values.friendChannelChanged) return;
    m_socialServices->sortFriendChannelUsers();
    clearPlayerFriendChannelFlags();
    values.friendChannelChanged = false;
}

void Client::refreshClanFlags() {
    ServerValueState& values = serverValues();
    if (!values.clanChanged) return;
    clearPlayerClanFlags();
    values.clanChanged = false;
}

// Asks the server for the tile underfoot on another plane; m_plane itself is not touched here.
void Client::changePlaneByWheel() {
    if (m_account.rightsLevel < 2 || m_wheelSteps == 0 ||
        !m_gestureHandler.isKeyHeld(ShiftKeyCode) || !m_gestureHandler.isKeyHeld(CtrlKeyCode) ||
        !m_localPlayerHandle) {
        return;
    }
    // Positive steps go down. From plane 1, two steps give -1, held at 0; from plane 3, one step
    // up stays at 3 and sends nothing, though the wheel is still used up.
    const std::int32_t target = std::clamp(m_plane - m_wheelSteps, 0, 3);
    if (target != m_plane) {
        const std::int32_t x = (m_localPlayerHandle->m_fineX >> 7) + m_regionBaseX;
        const std::int32_t y = (m_localPlayerHandle->m_fineY >> 7) + m_regionBaseY;
        (void)m_packetSender.tilePosition(x, y, target, 0);
    }
    // Taken by the level change: the interfaces do not scroll with it.
    m_wheelSteps = 0;
}

// Each sample in the shortest form its time step and move allow; the
// samples after a full packet wait for the next one. The body starts with
// the two remainder bytes: its length is the framing's (sendClientBody).
void Client::sendMouseSamples() {
    input::TouchGestureHandler& trail = m_gestureHandler;
    const int count = trail.trailCount();
    Buffer packet(MaxMouseBytes + 16);
    bool open = false;
    bool haveReference = false;
    std::int64_t referenceMs = 0;
    std::int64_t remainders = 0;
    std::int32_t encoded = 0;
    int lastExamined = -1;
    for (int i = 0; i < count; ++i) {
        if (open && packet.position() >= MaxMouseBytes) break;
        lastExamined = i;
        // The top value stays below 0xFFFF, which in 16 bits would read the same as -1.
        const std::int32_t x = std::clamp(trail.trailX(i), -1, 0xFFFE);
        const std::int32_t y = std::clamp(trail.trailY(i), -1, 0xFFFE);
        // A resting pointer sends nothing and does not refresh the activity time, so the idle
        // timeout keeps running. The time reference stays too, so the next move's step covers the
        // rest.
        if (x == m_lastSentMouseX && y == m_lastSentMouseY) continue;
        if (!open) {
            packet.writeShort(0);
            open = true;
        }
        const auto timeMs = static_cast<std::int64_t>(trail.trailTimeMs(i));
        // The first sample of a packet has no reference, and this value fails the tests of the
        // shorter forms: it goes out absolute, with all 13 step bits set.
        std::int64_t steps = 0x7FFFFFFF;
        std::int32_t dx = x;
        std::int32_t dy = y;
        if (haveReference) {
            // A gap of 50 ms is two steps with 10 ms over; the leftovers are summed for the two
            // leading bytes.
            steps = (timeMs - referenceMs) / MouseStepMs;
            remainders += (timeMs - referenceMs) % MouseStepMs;
            dx = x - m_lastSentMouseX;
            dy = y - m_lastSentMouseY;
        }
        m_lastSentMouseX = x;
        m_lastSentMouseY = y;
        const std::int32_t absolute =
            x == -1 || y == -1 ? std::int32_t{INT32_MIN}
                               : static_cast<std::int32_t>(static_cast<std::uint32_t>(y) << 16 |
                                                           static_cast<std::uint32_t>(x));
        // Three bits of time and six for each axis. Two steps with a move of 5, -3 give 2 << 12 |
        // 37 << 6 | 29, which is 0x295D.
        if (steps >= 0 && steps < 8 && dx >= -32 && dx <= 31 && dy >= -32 && dy <= 31) {
            packet.writeShort(static_cast<int>(steps << 12 | (dx + 32) << 6 | (dy + 32)));
        } else if (steps >= 0 && steps < 32 && dx >= -128 && dx <= 127 && dy >= -128 && dy <= 127) {
            // The first byte tells the forms apart: below 128 for the two-byte form, 128 to 159
            // here, 192 to 223 for the next and from 224 for the last.
            packet.writeByte(static_cast<int>(steps + 128));
            packet.writeShort((dx + 128) << 8 | (dy + 128));
        } else if (steps >= 0 && steps < 32) {
            packet.writeByte(static_cast<int>(steps + 192));
            packet.writeInt(absolute);
        } else {
            packet.writeShort(static_cast<int>(0xE000 | (steps & 0x1FFF)));
            packet.writeInt(absolute);
        }
        haveReference = true;
        referenceMs = timeMs;
        ++encoded;
        m_lastActivityMs = std::max(m_lastActivityMs, timeMs);
    }
    if (open) {
        // An open packet holds at least one sample, so the divisor is not 0. Leftovers of 25 ms
        // over four samples are written as 6 and 1.
        packet.data()[0] = static_cast<std::uint8_t>(remainders / encoded);
        packet.data()[1] = static_cast<std::uint8_t>(remainders % encoded);
        (void)sendClientBody(MouseSamplesPacket, packet);
    }
    // If the packet fills before sample 60, 59 is passed on. Should 59 be met again, it equals the
    // last sent position and is skipped.
    if (lastExamined >= 0) trail.dropTrailBefore(lastExamined);
}

void Client::sendClickPackets() {
    const input::TouchGestureHandler::PressRecord& press = m_gestureHandler.pressRecord();
    if (press.x == -1) return;
    const auto clickMs = static_cast<std::int64_t>(press.timeMs);
    std::int64_t gap = clickMs - m_lastClickMs;
    m_lastClickMs = clickMs;
    // A first click, a long pause or a clock that ran back all become the largest gap. A right
    // click after 250 ms is written as 501.
    if (gap < 0 || gap > MaxClickGap) gap = MaxClickGap;
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    const std::int32_t x = std::clamp(press.x, 0, std::max(0, canvasWidth()));
    const std::int32_t y = std::clamp(press.y, 0, std::max(0, canvasHeight()));
    Buffer click(6);
    click.writeShort(static_cast<int>(gap * 2 + (press.rightButton ? 1 : 0)));
    click.writeShort(x);
    click.writeShort(y);
    (void)sendClientBody(ClickPacket, click);
    // The window hook's message and data, when the hook saw the press.
    if (press.message == -1) return;
    Buffer detail(7);
    detail.writeByte(((press.message << 1) | (press.data & 1)) + 128);
    detail.writeInt(static_cast<std::int32_t>(static_cast<std::uint32_t>(y) << 16 |
                                              static_cast<std::uint32_t>(x)));
    detail.writeShortAdd128(static_cast<int>(gap));
    (void)sendClientBody(ClickDetailPacket, detail);
}

void Client::sendKeysPacket() {
    const std::vector<std::int32_t>& keys = m_gestureHandler.pressedKeys();
    if (keys.empty()) return;
    // The body is the key records alone: the length is the framing's.
    Buffer packet(4 * keys.size());
    // Read once for the batch: three keys 300 ms after the last one carry gaps of 300, 0 and 0.
    const auto now = static_cast<std::int64_t>(nowMs());
    for (const std::int32_t key : keys) {
        if (key == -1) continue;
        const std::int64_t gap = std::clamp<std::int64_t>(now - m_lastKeyMs, 0, MaxKeyGap);
        m_lastKeyMs = now;
        packet.writeByte128Minus(key);
        // The bytes go high, low, middle: a gap of 0x012345 is sent as 01, 45, 23.
        packet.writeByte(static_cast<int>(gap >> 16));
        packet.writeByte(static_cast<int>(gap));
        packet.writeByte(static_cast<int>(gap >> 8));
    }
    (void)sendClientBody(KeysPacket, packet);
}

// A held arrow key sends the camera every 20 ticks. A tap during the countdown is remembered in
// m_cameraMoved and sent when it ends, with the angles of that later moment.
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
    packet.writeShortLEAdd128(cameraYaw());
    packet.writeShort(cameraPitch());
    (void)sendClientBody(CameraPacket, packet);
}

// Sent once a countdown while no activity is recorded; the countdown keeps
// the packet from going out every cycle.
void Client::sendIdlePacket() {
    if (getIdleTimeRemaining() >= 1 || m_idleLogoutCountdown != 0) return;
    m_idleLogoutCountdown = IdleLogoutTicks;
    const Buffer packet;
    (void)sendClientBody(IdlePacket, packet);
}

}  // namespace mrth::tarnwick
