// The server packets of the logged-in game: one packet a call, decoded in
// its type's field order. A packet whose fields run past its body is
// refused and the session ends.
#include <algorithm>

#include "core/LogManager.h"
#include "core/ProfileScope.h"
#include "platform/AppContext.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/InboundPacket.h"
#include "tarnwick/morvith3/net/ServerConnection.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/GameStateServices.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "tarnwick/morvith3/world/ServerPacketSource.h"
#include "tarnwick/morvith3/social/HighlightStore.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"
#include "tarnwick/morvith3/world/camera/ViewCamera.h"

namespace mrth::tarnwick {
namespace {

const ProfileScope s_serverSyncScope("Scene", "ServerSyncing");

// The highest type the range check in processServerPacket lets through, itself included: 107
// passes and 108 ends the session. A type within the range may still have no case of its own in
// the switch.
constexpr std::int32_t LastPacketType = 107;
constexpr std::int32_t PingAnswerPacket = 62;
constexpr std::int32_t MachineIdPacketBytes = 28;

// Turns the largest 16-bit value into -1, the form in which "no id" is handed on: 65535 gives -1,
// while 65534 and everything below pass unchanged.
std::int32_t minusOneFor65535(std::int32_t value) {
    return value == 0xFFFF ? -1 : value;
}

// Marks the body as malformed: the dispatcher refuses the packet.
bool refuse(Buffer& body) {
    // Going to the end of the body first makes the one-byte read that follows run past it, which
    // raises the overrun flag. The flag is what processServerPacket tests, so the returned false
    // alone would not mark the packet as malformed.
    body.setPosition(body.capacity());
    (void)body.readUnsignedByte();
    return false;
}

// __FILE__ and __LINE__ expand here, so each message carries this helper's position; only the
// format text and the type tell the call sites apart.
void logDispatch(const char* format, std::int32_t type) {
    LogManager::Instance().Log(0, LogManager::InfoLevel, __FILE__, __LINE__, format, type);
}

}  // namespace

// Takes at most one packet from the source, hands it to handleServerPacket and then judges the
// body by its overrun flag. The result tells the caller whether to go on: false when nothing
// arrived, when the body was malformed, or when the handler asked to stop.
bool Client::processServerPacket() {
    InboundPacket packet;
    const bool received =
        m_packetSource != nullptr ? m_packetSource->receive(packet) : receiveServerPacket(packet);
    // No packet has two meanings: nothing has arrived yet, or the link is gone. The connected
    // check asks the same source the receive used, so m_connection is not consulted while a packet
    // source is set.
    if (!received) {
        const bool connected = m_packetSource != nullptr
                                   ? m_packetSource->isConnected()
                                   : m_connection != nullptr &&
                                         m_connection->getState() == ServerConnection::Connected;
        if (!connected) onConnectionLost();
        return false;
    }
    // Stamped before the type is looked at, so an unrecognized or malformed packet also counts as
    // the latest traffic.
    m_lastPacketMs = static_cast<std::int64_t>(nowMs());
    m_loginTiming.stampReceive();
    // What a packet changes, the next frame may show.
    markFrameChanged();
    const std::int32_t type = packet.type();
    if (type < 0 || type > LastPacketType) {
        logDispatch("Unrecognized packet type: %d", type);
        packet.freeBody();
        disconnect();
        return true;
    }
    const bool more = handleServerPacket(type, packet.body());
    // The flag belongs to the body, so it is read before freeBody gives the body up.
    const bool malformed = packet.body().hasOverrun();
    packet.freeBody();
    // The overrun outranks the handler's result: a handler that returned true after reading too
    // far still ends up here.
    if (malformed) {
        logDispatch("Malformed packet %d", type);
        // The state is tested after the handler ran, because a handler can change it or disconnect
        // by itself, as the region packets do on failure.
        if (m_gameState == GameStateInGame) disconnect();
        return false;
    }
    return more;
}

// Returns true to carry on with the next packet and false to stop. False is not an error by
// itself: a logout or a world transfer returns it after succeeding. Only the overrun flag on the
// body makes the dispatcher refuse the packet.
bool Client::handleServerPacket(std::int32_t type, Buffer& body) {
    switch (type) {
        // Regions.
        case 0:
        case 1:
            // A failed rebuild disconnects right here, whatever the game state, while the
            // dispatcher's own disconnect for malformed packets applies in game only.
            if (rebuildRegion(type == 1, body)) return true;
            refuse(body);
            disconnect();
            return false;

        // Zones.
        case 58: {
            // This packet carries y before x, the reverse of types 73 and 28, and encodes the
            // bytes differently. The order of these reads must stay as it is.
            const std::int32_t y = body.readUnsignedByte128Minus();
            const std::int32_t x = body.readUnsignedByte128Minus();
            // A plain false is enough after a failed read, since the overrun flag is already set.
            // Checking before the assignments keeps the previous zone when the body is short.
            if (body.hasOverrun()) return false;
            m_serverView.zoneX = x;
            m_serverView.zoneY = y;
            return true;
        }
        case 73: {
            const std::int32_t x = body.readUnsignedByteNeg();
            const std::int32_t y = body.readUnsignedByte();
            if (body.hasOverrun()) return false;
            m_serverView.zoneX = x;
            m_serverView.zoneY = y;
            // A batch of updates for the zone just set, running to the end of the body. Each pass
            // consumes at least the kind byte, so the loop ends. Kinds are the numbers the
            // single-update cases below pass as constants: a kind byte of 3 makes the same call as
            // packet 88.
            while (body.position() < body.capacity()) {
                const std::int32_t kind = body.readUnsignedByte();
                if (body.hasOverrun() || !readZoneUpdate(kind, body)) return refuse(body);
            }
            return true;
        }
        case 28: {
            const std::int32_t x = body.readUnsignedByteNeg();
            const std::int32_t y = body.readUnsignedByte();
            if (body.hasOverrun()) return false;
            m_serverView.zoneX = x;
            m_serverView.zoneY = y;
            clearZone(x, y);
            return true;
        }
        case 40:
            // The helper may return false without having read past the body, so refuse is needed
            // to raise the flag; it returns false itself, which becomes the result. The cases
            // below that end in refuse rely on the same thing.
            return readZoneUpdate(0, body) || refuse(body);
        case 29:
            return readZoneUpdate(1, body) || refuse(body);
        case 17:
            return readZoneUpdate(2, body) || refuse(body);
        case 88:
            return readZoneUpdate(3, body) || refuse(body);
        case 96:
            return readZoneUpdate(4, body) || refuse(body);
        case 24:
            return readZoneUpdate(5, body) || refuse(body);
        case 87:
            return readZoneUpdate(6, body) || refuse(body);
        case 2:
            return readZoneUpdate(7, body) || refuse(body);
        case 7:
            return readZoneUpdate(8, body) || refuse(body);
        case 50:
            return readZoneUpdate(9, body) || refuse(body);
        case 5:
            return readZoneUpdate(10, body) || refuse(body);

        // Entities.
        case 36:
            return readPlayerInfo(body) || refuse(body);
        case 100:
        case 101:
            return readNpcInfo(body, type == 101) || refuse(body);
        case 12:
            return readNpcSequence(body) || refuse(body);
        case 13:
            return readPlayerSpotAnimation(body) || refuse(body);
        case 16:
            return readNpcSpotAnimation(body) || refuse(body);
        case 22:
            stopAllSequences();
            return true;
        case 86:
            return readNpcHeadIconOverride(body) || refuse(body);
        case 21:
            return readTileSpotAnimation(body) || refuse(body);
        case 71:
            return readProjectile(body) || refuse(body);
        case 34:
            return readLocationAnimation(body) || refuse(body);

        // Camera and view.
        case 76:
        // Both types share one body layout and differ only in whether the command moves the camera
        // or its look-at point.
        case 66: {
            CameraCommand command;
            if (!readCameraCommand(body, command)) return false;
            ViewCamera& camera = viewCamera();
            if (type == 76) {
                camera.setPosition(command.tileX, command.tileY, command.height,
                                   command.baseSpeed, command.perMille);
            } else {
                camera.setLookAt(command.tileX, command.tileY, command.height, command.baseSpeed,
                                 command.perMille);
            }
            return true;
        }
        case 31: {
            // Outside the scripted mode the four bytes stay unread.
            ViewCamera& camera = viewCamera();
            // Returning true with bytes left over is fine: the dispatcher objects to reading too
            // far, not to reading too little.
            if (camera.state().scripted == 0) return true;
            const std::int32_t moveBase = body.readUnsignedByte();
            const std::int32_t movePerMille = body.readUnsignedByte();
            const std::int32_t angleBase = body.readUnsignedByte();
            const std::int32_t anglePerMille = body.readUnsignedByte();
            if (body.hasOverrun()) return false;
            camera.release(moveBase, movePerMille, angleBase, anglePerMille);
            return true;
        }
        case 79:
            viewCamera().reset();
            return true;
        case 51: {
            const std::int32_t channel = body.readUnsignedByte();
            const std::int32_t intensity = body.readUnsignedByte();
            const std::int32_t amplitude = body.readUnsignedByte();
            const std::int32_t speed = body.readUnsignedByte();
            if (body.hasOverrun()) return false;
            viewCamera().shake(channel, intensity, amplitude, speed);
            return true;
        }
        case 25: {
            const std::int32_t mode = body.readUnsignedByte();
            if (body.hasOverrun()) return false;
            viewCamera().state().mode = mode;
            return true;
        }
        case 93: {
            const std::int32_t value = body.readInt();
            if (body.hasOverrun()) return false;
            // The value acts as a change marker: sending 5 twice in a row requests one snap, and
            // sending 6 after that requests another.
            if (value != m_serverView.cameraSnapValue) {
                m_serverView.cameraSnapValue = value;
                viewCamera().requestCameraSnap();
            }
            return true;
        }
        case 26:
            m_minimap->setState(body.readUnsignedByte());
            return !body.hasOverrun();
        case 80: {
            const std::int32_t x = body.readUnsignedByte();
            const std::int32_t y = body.readUnsignedByte();
            if (body.hasOverrun()) return false;
            // 255 stands for 0 on each axis separately, so the bytes 255 and 40 set the
            // destination to 0, 40.
            setDestination(x == 255 ? 0 : x, y == 255 ? 0 : y);
            return true;
        }
        case 91:
            return readHintArrow(body);

        // Audio.
        case 14: {
            // The three-byte value comes first in the body, although playJingle takes the jingle
            // id first.
            const std::int32_t value = body.readUnsignedMedium();
            const std::int32_t jingle = minusOneFor65535(body.readUnsignedShortLE());
            if (body.hasOverrun()) return false;
            playJingle(jingle, value);
            return true;
        }
        case 82: {
            const std::int32_t song = minusOneFor65535(body.readUnsignedShortLE());
            if (body.hasOverrun()) return false;
            playSong(song);
            return true;
        }
        case 41: {
            const std::int32_t sound = body.readUnsignedShort();
            const std::int32_t loops = body.readUnsignedByte();
            const std::int32_t delay = body.readUnsignedShort();
            if (body.hasOverrun()) return false;
            queueSoundEffect(sound, loops, delay);
            return true;
        }

        // Connection and world.
        case 30:
            disconnect();
            return false;
        case 32: {
            const std::int32_t reason = body.readUnsignedByte();
            if (body.hasOverrun()) return false;
            onLogout(reason);
            return false;
        }
        case 77:
            return readWorldTransfer(body);
        case 11:
            ++m_serverView.serverTicks;
            return true;
        case 72:
            answerPing(body);
            // answerPing returns nothing, so a short body is noticed here through the flag it left
            // behind.
            return !body.hasOverrun();
        case 52:
            // A wrong CRC is ignored; a body too short is refused.
            body.setPosition(MachineIdPacketBytes);
            if (body.checkCrc32()) (void)storeMachineIdentifier(body, 0);
            return true;
        case 70: {
            const std::string url = body.readString();
            if (body.hasOverrun()) return false;
            // Without an app context the address is dropped and the packet still counts as
            // handled.
            if (m_appContext) (void)m_appContext->openUrl(url, 1);
            return true;
        }
        case 6:
        // Accepted without reading the body; listing them here keeps them away from the log line
        // in the default case.
        case 42:
            return true;
        default: {
            bool more = true;
            // Two answers come back: the return value says whether the type was taken, and more
            // carries the result to pass on. Keeping them apart lets a handled packet still ask to
            // stop.
            if (handleValuePacket(type, body, more)) return more;
            // A type no handler takes: its body is skipped.
            logDispatch("Packet %d dropped: not handled yet", type);
            return true;
        }
    }
}

bool Client::readCameraCommand(Buffer& body, CameraCommand& command) {
    // Six bytes are read into a local first, so the caller's command stays untouched when the body
    // is too short.
    CameraCommand read;
    read.tileX = body.readUnsignedByte();
    read.tileY = body.readUnsignedByte();
    read.height = body.readUnsignedShort();
    read.baseSpeed = body.readUnsignedByte();
    read.perMille = body.readUnsignedByte();
    if (body.hasOverrun()) return false;
    command = read;
    return true;
}

bool Client::readHintArrow(Buffer& body) {
    static constexpr std::int32_t Offsets[5][2] = {
        {64, 64}, {0, 64}, {128, 64}, {64, 0}, {64, 128}};
    HintArrow& arrow = m_serverView.hintArrow;
    const std::int32_t kind = body.readUnsignedByte();
    if (body.hasOverrun()) return false;
    // Kinds with no branch below, 0 among them, store only the kind and leave the other arrow
    // fields as they were.
    arrow.kind = kind;
    if (kind == 1) {
        arrow.npcIndex = body.readUnsignedShort();
    } else if (kind >= 2 && kind <= 6) {
        // Kinds 2 to 6 are one tile arrow with five offsets. Kind 4 takes row 2, giving 128, 64,
        // and the stored kind becomes 2, so readers of the arrow tell these apart by the offsets
        // alone.
        arrow.offsetX = Offsets[kind - 2][0];
        arrow.offsetY = Offsets[kind - 2][1];
        arrow.kind = 2;
        arrow.tileX = body.readUnsignedShort();
        arrow.tileY = body.readUnsignedShort();
        arrow.height = body.readUnsignedByte();
    } else if (kind == 10) {
        // An index outside the player table names no player.
        const std::int32_t index = body.readUnsignedShort();
        arrow.playerIndex = index < MaxPlayers ? index : -1;
    }
    return !body.hasOverrun();
}

bool Client::readWorldTransfer(Buffer& body) {
    WorldTransfer transfer;
    transfer.host = body.readString();
    transfer.worldId = body.readUnsignedShort();
    transfer.flags = body.readInt();
    if (body.hasOverrun()) return false;
    // A ':' outside brackets would change the port the host is joined with.
    const bool bracketed =
        transfer.host.size() >= 2 && transfer.host.front() == '[' && transfer.host.back() == ']';
    // Runs before anything is torn down, so a refused host changes no state here. "[a:b]" passes,
    // "a:43" is refused, and so is "[a]:43", because its last character is not a bracket.
    if (transfer.host.empty() || (!bracketed && transfer.host.find(':') != std::string::npos))
        return refuse(body);
    m_highlightStore->save();
    setGameState(GameStateWorldHop);
    if (m_connection) m_connection->close();
    m_connection.reset();
    m_hiscoreLookup.connectionLost();
    // The new world's server counts its own ticks.
    m_serverView.serverTicks = 0;
    m_serverView.transfer = std::move(transfer);
    // False although the transfer succeeded: the connection is closed, so no further packet should
    // be taken from it.
    return false;
}

void Client::answerPing(Buffer& body) {
    const std::int32_t first = body.readInt();
    const std::int32_t second = body.readInt();
    if (body.hasOverrun()) return;
    // Exactly filled by the writes below: 4 + 4 + 1 + 1 bytes. The two numbers go back in two
    // different byte orders, so the write calls are not interchangeable.
    Buffer answer(10);
    answer.writeIntME(first);
    answer.writeIntIME(second);
    answer.writeByte(0);
    answer.writeByteNeg(fps());
    (void)sendClientBody(PingAnswerPacket, answer);
}

}  // namespace mrth::tarnwick
