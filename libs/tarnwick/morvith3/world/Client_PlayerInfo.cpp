// Server packet 36, player info, and the login's first player stream.
#include <algorithm>

#include "core/Cp1252.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"
#include "tarnwick/morvith3/net/SentenceCase.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/EntityServices.h"
#include "tarnwick/morvith3/world/Player.h"
#include "web/ErrorReporter.h"

namespace mrth::tarnwick {
namespace {

// Walks of the player stream, (dx, dy) by code. The NPC stream's table
// differs on purpose (Npc::DirectionDeltas).
constexpr std::int8_t playerDirectionDeltas[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                                     {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
// The sixteen entries are the outer ring of a 5 by 5 square, so a 4-bit code covers them exactly.
// Code 5, for example, moves by (-2, -1). The order is part of the protocol and must not be
// rearranged.
constexpr std::int8_t playerRunDeltas[16][2] = {
    {-2, -2}, {-1, -2}, {0, -2}, {1, -2}, {2, -2}, {-2, -1}, {2, -1}, {-2, 0},
    {2, 0},   {-2, 1},  {2, 1},  {-2, 2}, {-1, 2}, {0, 2},   {1, 2},  {2, 2}};

// The local player is reset inside a 12-tile margin of the region.
constexpr std::int32_t LocalFineMin = 1536;
// The last fine unit of tile 91. The lower limit of 1536 for 12 tiles gives 128 units a tile, and
// 92 * 128 - 1 = 11775.
constexpr std::int32_t LocalFineMax = 11775;
// As a block's temporary speed, this places the player on the pending tile instead of adding a
// path step.
constexpr std::int32_t TeleportSpeed = 127;
// Means that the block set no speed. A 255 read from the packet has the same effect, and the
// slot's stored speed is used.
constexpr std::int32_t NoTemporarySpeed = 255;
constexpr std::int32_t PlayerChatCycles = 150;

// Bits 28 and up hold the plane, bits 14 and up regionX, and the lowest bits regionY. Plane 1 with
// region (50, 50) gives 268435456 + 819200 + 50 = 269254706. Nothing is masked here, so an
// oversized part spills into its neighbour.
std::int32_t packRegion(std::uint32_t plane, std::uint32_t regionX, std::uint32_t regionY) {
    return static_cast<std::int32_t>(plane << 28 | regionX << 14 | regionY);
}

// Text from a chat is shown as it was typed: tags in it are quoted.
std::string quoteChatMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '<')
            out += "<lt>";
        else if (c == '>')
            out += "<gt>";
        else
            out += c;
    }
    return out;
}

// The result is a view into the caller's text, which must outlive it. Text made up only of blanks
// gives an empty view.
std::string_view trimSpacesAndTabs(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

// Turns the 24-bit target of an update block into an interacting index; 0xFFFFFF is the packet's
// way to say no target and becomes -1.
std::int32_t Client::interactingFromPacket(std::int32_t value) {
    // Only indices that name a slot are kept: 24 bits could name players
    // far past the 2048 slots.
    if (value == 0xFFFFFF || value >= PlayerIndexOffset + MaxPlayers) return -1;
    return value;
}

void Client::resetPlayerInfo() {
    m_localPlayerCount = 0;
    for (auto& appearance : m_cachedAppearances) appearance.reset();
    m_playerMoveSpeeds.fill(1);
}

// A null codec is accepted: readPlayerChat then steps over chat text without showing it.
void Client::setHuffmanCodec(std::unique_ptr<HuffmanCodec> codec) {
    m_huffmanCodec = std::move(codec);
}

bool Client::decodePlayerAppearance(Player& player, Buffer& block) {
    Player::AppearanceContext context;
    context.nameKind = m_chatHistory.nameKind();
    // Both conditions must hold: the client is still on the world it started on, and the account's
    // rights level is 2 or more.
    context.clearsHidden = m_worldId == m_startWorldId && m_account.rightsLevel > 1;
    if (!player.decodeAppearance(block, context)) return false;
    // The reporter's user text follows the local player's name, so it is refreshed after each
    // successful decode, once the name is up to date. The name is converted because its display
    // text is in code page 1252.
    if (player.m_index == m_localPlayerIndex) {
        std::string text;
        Cp1252ToUtf8(player.m_name.displayText(), text);
        m_reporter.SetUserText(text);
    }
    return true;
}

// Reads the login stream: 30 bits for the local player's position, then 18 bits for each other
// slot in ascending order. With 2048 slots and the local player in one of 1 to 2047, that is 30 +
// 2046 * 18 = 36858 bits. Returns false on an overrun, though the state read so far stays set.
bool Client::initPlayerInfo(Buffer& buffer) {
    buffer.beginBitAccess();
    const std::uint32_t position = buffer.readBits(30);
    const std::int32_t index = m_localPlayerIndex;
    std::shared_ptr<Player> player = createPlayer(index);
    if (player) {
        const auto plane = static_cast<std::int32_t>(position >> 28);
        player->m_plane = plane;
        if (const auto& cached = m_cachedAppearances[static_cast<std::size_t>(index)]) {
            (void)decodePlayerAppearance(*player, *cached);
        }
        // The position is packed as 2 bits of plane, 14 of x and 14 of y, in world tiles. Paths
        // are relative to the region base: world x 3222 with base 3168 gives 54.
        const std::int32_t x = static_cast<std::int32_t>((position >> 14) & 0x3FFF) - m_regionBaseX;
        const std::int32_t y = static_cast<std::int32_t>(position & 0x3FFF) - m_regionBaseY;
        player->m_pathX[0] = x;
        player->m_pathY[0] = y;
        player->m_size = player->getSize();
        player->placeOnPathHead();
        setPlane(plane);
        m_localPlayerCount = 1;
        m_localPlayerIndices[0] = index;
        m_playerActivityFlags[static_cast<std::size_t>(index)] = 0;
        // Only queued here; readPlayerInfo runs the added triggers and then clears the list.
        m_addedPlayers.push_back(index);
    }
    m_externalPlayerCount = 0;
    for (std::int32_t i = 1; i < MaxPlayers; ++i) {
        // The stream holds no bits for the local player. Reading some for it would shift the
        // region of every later slot.
        if (i == index) continue;
        const std::uint32_t r = buffer.readBits(18);
        const auto slot = static_cast<std::size_t>(i);
        m_playerRegions[slot] = packRegion(r >> 16, (r >> 8) & 0xFF, r & 0xFF);
        m_playerOrientations[slot] = 0;
        m_playerTargetIndices[slot] = -1;
        // A clear flag puts the slot in the last pass of the next player packet, the one for
        // external players whose bit 0 is 0.
        m_playerActivityFlags[slot] = 0;
        m_externalPlayerIndices[static_cast<std::size_t>(m_externalPlayerCount++)] = i;
    }
    buffer.endBitAccess();
    return !buffer.hasOverrun();
}

// Handles one packet in a fixed order: the bit-packed passes, which move, add and remove players
// and collect those with an update, then the update blocks in the collected order, then the
// triggers. Returns false if a reader refused the packet or it ran out of data, but changes made
// by then are kept.
bool Client::readPlayerInfo(Buffer& packet) {
    m_entityPacketRefused = false;
    m_updatedPlayerCount = 0;
    readPlayerPasses(packet);
    // After a failed pass the read position no longer marks the start of the blocks, so they are
    // not attempted.
    if (!m_entityPacketRefused && !packet.hasOverrun()) readPlayerUpdateBlocks(packet);
    // Settled before the triggers run, so nothing they do can change the result.
    const bool refused = m_entityPacketRefused || packet.hasOverrun();
    // Players added or moved before a refusal keep their triggers: the
    // scripts see the state the packet left.
    for (const std::int32_t index : m_addedPlayers) {
        runPlayerTrigger(EntityServices::TriggerPlayerAdded, index);
    }
    m_addedPlayers.clear();
    // Runs after the added triggers because a new player is in both lists; its scripts see the add
    // first and the move second.
    for (const std::int32_t index : m_movedPlayers) {
        runPlayerTrigger(EntityServices::TriggerPlayerMoved, index);
    }
    m_movedPlayers.clear();
    return !refused;
}

// Visits local players in passes 0 and 1 and external ones in passes 2 and 3. Bit 0 of a slot's
// flag, left by the previous packet, picks which of the two passes reads it; bit 1 collects the
// choice for the next packet. The lists stay as they are until the end, so a player removed in
// pass 0 is not read again as external in pass 2.
void Client::readPlayerPasses(Buffer& packet) {
    std::int32_t skip = 0;  // carried from pass to pass
    for (std::int32_t pass = 0; pass < 4; ++pass) {
        packet.beginBitAccess();
        const bool local = pass < 2;
        // The wanted bit runs 0, 1, 1, 0 over the passes. It has to match the sender's order,
        // since the stream carries no indices.
        const std::uint8_t wantBit0 = (pass == 1 || pass == 2) ? 1 : 0;
        const std::int32_t count = local ? m_localPlayerCount : m_externalPlayerCount;
        const auto& list = local ? m_localPlayerIndices : m_externalPlayerIndices;
        for (std::int32_t i = 0; i < count; ++i) {
            const std::int32_t index = list[static_cast<std::size_t>(i)];
            std::uint8_t& activity = m_playerActivityFlags[static_cast<std::size_t>(index)];
            if ((activity & 1) != wantBit0) continue;
            // A skipped player has no bits in the stream. It is only marked idle, which moves it
            // to the bit 0 = 1 pass next time.
            if (skip > 0) {
                --skip;
                activity |= 2;
                continue;
            }
            if (packet.readBits(1) == 0) {
                // The count covers the players after this one: a value of 3 leaves this player and
                // the next three without changes.
                skip = readSkipCount(packet);
                activity |= 2;
            } else if (local) {
                readLocalPlayer(packet, index);
            } else if (readExternalPlayer(packet, index, false)) {
                // True means the player was added, and the new local player starts the next packet
                // in pass 1. A mere region change returns false and leaves the bit clear.
                activity |= 2;
            }
            if (m_entityPacketRefused || packet.hasOverrun()) {
                packet.endBitAccess();
                // Needed on failure too: players may already have been added or removed, and the
                // lists must agree with m_players before the next packet.
                rebuildPlayerLists();
                return;
            }
        }
        packet.endBitAccess();
    }
    rebuildPlayerLists();
}

// Shifts each flag so that this packet's bit 1 becomes the next one's bit 0 (2 becomes 1, and 1
// becomes 0), then sorts the slots by whether they hold a player. Walking from slot 1 up keeps
// both lists ascending, which is the order in which the passes read them. It must run once per
// packet, as a second shift would lose the marks.
void Client::rebuildPlayerLists() {
    m_localPlayerCount = 0;
    m_externalPlayerCount = 0;
    for (std::int32_t i = 1; i < MaxPlayers; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        m_playerActivityFlags[slot] = static_cast<std::uint8_t>(m_playerActivityFlags[slot] >> 1);
        if (m_players[slot])
            m_localPlayerIndices[static_cast<std::size_t>(m_localPlayerCount++)] = i;
        else
            m_externalPlayerIndices[static_cast<std::size_t>(m_externalPlayerCount++)] = i;
    }
}

// Two bits choose the width of the count: none for 0, then 5, 8 or 11 bits, for at most 31, 255 or
// 2047 players.
std::int32_t Client::readSkipCount(Buffer& packet) {
    switch (packet.readBits(2)) {
        case 0:
            return 0;
        case 1:
            return static_cast<std::int32_t>(packet.readBits(5));
        case 2:
            return static_cast<std::int32_t>(packet.readBits(8));
        default:
            return static_cast<std::int32_t>(packet.readBits(11));
    }
}

// The order of appending is the order in which readPlayerUpdateBlocks expects the blocks. A full
// list refuses the whole packet, because the dropped player's block could not be stepped over.
bool Client::appendUpdatedPlayer(std::int32_t index) {
    if (m_updatedPlayerCount >= MaxPlayers) {
        m_entityPacketRefused = true;
        return false;
    }
    m_updatedPlayerIndices[static_cast<std::size_t>(m_updatedPlayerCount++)] = index;
    return true;
}

// Reads one local player's change: an update bit, then a 2-bit kind. Kind 0 is no movement if the
// update bit is set and a removal if not; 1 is a walk, 2 a run and 3 a jump that may change the
// plane. A move that comes with an update block waits as a pending step.
void Client::readLocalPlayer(Buffer& packet, std::int32_t index) {
    const auto slot = static_cast<std::size_t>(index);
    const std::shared_ptr<Player> player = m_players[slot];
    if (!player) {
        m_entityPacketRefused = true;
        return;
    }
    const bool update = packet.readBits(1) == 1;
    if (update && !appendUpdatedPlayer(index)) return;
    const std::uint32_t kind = packet.readBits(2);
    if (kind == 0) {
        if (update) {
            // Clears a step left from an earlier packet, which this player's update block would
            // otherwise walk again.
            player->m_pendingStep = false;
            return;
        }
        // Region, facing and target are saved before the removal, so that readExternalPlayer can
        // restore them if the player comes back. A region is 8192 tiles wide: tile 9000 lies in
        // region 1, at offset 808.
        m_playerRegions[slot] =
            packRegion(static_cast<std::uint32_t>(player->m_plane),
                       static_cast<std::uint32_t>((m_regionBaseX + player->m_pathX[0]) >> 13),
                       static_cast<std::uint32_t>((m_regionBaseY + player->m_pathY[0]) >> 13));
        m_playerOrientations[slot] =
            player->m_faceDirection != -1 ? player->m_faceDirection : player->m_targetOrientation;
        m_playerTargetIndices[slot] = player->m_interactingIndex;
        removePlayer(index);
        // The bit tells whether an external change follows at once. It builds on the region stored
        // just above, so that must be written first.
        if (packet.readBits(1) == 1) (void)readExternalPlayer(packet, index, false);
        return;
    }
    m_movedPlayers.push_back(index);
    std::int32_t x = player->m_pathX[0];
    std::int32_t y = player->m_pathY[0];
    if (kind == 1) {
        const auto* delta = playerDirectionDeltas[packet.readBits(3)];
        x += delta[0];
        y += delta[1];
    } else if (kind == 2) {
        const auto* delta = playerRunDeltas[packet.readBits(4)];
        x += delta[0];
        y += delta[1];
    } else {
        std::int32_t planeChange = 0;
        if (packet.readBits(1) == 0) {
            // Short form: 2 bits of plane change, then 5-bit signed dx and dy from -16 to 15. The
            // value 1987 splits into 1, 30 and 3: one plane up, dx 30 - 32 = -2, dy 3.
            const std::uint32_t v = packet.readBits(12);
            std::int32_t dx = static_cast<std::int32_t>((v >> 5) & 31);
            std::int32_t dy = static_cast<std::int32_t>(v & 31);
            if (dx > 15) dx -= 32;
            if (dy > 15) dy -= 32;
            planeChange = static_cast<std::int32_t>(v >> 10);
            x += dx;
            y += dy;
        } else {
            const std::uint32_t v = packet.readBits(30);
            // Long form: the offsets are added to world tiles and wrap at 14 bits, so a move back
            // is sent as a large number. From x 3200, an offset of 16284 gives 19484, which masks
            // to 3100. The mask also drops the higher fields of v.
            x = ((m_regionBaseX + x + static_cast<std::int32_t>(v >> 14)) & 0x3FFF) - m_regionBaseX;
            y = ((m_regionBaseY + y + static_cast<std::int32_t>(v)) & 0x3FFF) - m_regionBaseY;
            planeChange = static_cast<std::int32_t>(v >> 28);
        }
        // Plane changes wrap at 4, so a change of 3 goes one plane down.
        player->m_plane = (player->m_plane + planeChange) & 3;
        if (index == m_localPlayerIndex) setPlane(player->m_plane);
    }
    // The fine position is still the one from before this move. Near the edge of the region the
    // local player is placed directly, and the pending step is cleared so that its update block
    // does not move it a second time.
    if (index == m_localPlayerIndex &&
        (player->m_fineX < LocalFineMin || player->m_fineX > LocalFineMax ||
         player->m_fineY < LocalFineMin || player->m_fineY > LocalFineMax)) {
        player->teleport(x, y);
        player->m_pendingStep = false;
    } else if (update) {
        // The step waits for the update block, which may hold a temporary speed or a forced move
        // that starts from this tile.
        player->m_pendingStep = true;
        player->m_pendingStepX = x;
        player->m_pendingStepY = y;
    } else {
        player->m_pendingStep = false;
        player->addPathStep(x, y, m_playerMoveSpeeds[slot], this);
    }
}

// Reads one change of a player who is not shown. Kind 0 adds the player, while 1, 2 and 3 only
// move the stored region by plane, by one neighbouring region or by a free offset. Returns true
// only for an add; a refusal is reported through m_entityPacketRefused, so callers must check that
// as well.
bool Client::readExternalPlayer(Buffer& packet, std::int32_t index, bool nested) {
    const auto slot = static_cast<std::size_t>(index);
    const std::uint32_t kind = packet.readBits(2);
    std::int32_t& region = m_playerRegions[slot];
    const auto plane = static_cast<std::uint32_t>(region) >> 28;
    const auto regionX = (static_cast<std::uint32_t>(region) >> 14) & 0xFF;
    const auto regionY = static_cast<std::uint32_t>(region) & 0xFF;
    if (kind == 0) {
        // An add may carry one region change before it, nothing deeper.
        if (nested) {
            m_entityPacketRefused = true;
            return false;
        }
        if (packet.readBits(1) == 1) {
            (void)readExternalPlayer(packet, index, true);
            if (m_entityPacketRefused) return false;
        }
        const auto x = static_cast<std::int32_t>(packet.readBits(13));
        const auto y = static_cast<std::int32_t>(packet.readBits(13));
        const bool update = packet.readBits(1) == 1;
        // Checked before createPlayer, so that no player is built from bits that were not there.
        if (packet.hasOverrun()) return false;
        if (update && !appendUpdatedPlayer(index)) return false;
        const std::shared_ptr<Player> player = createPlayer(index);
        if (!player) {
            m_entityPacketRefused = true;
            return false;
        }
        // Shows the last known appearance at once; an update block later in the same packet may
        // replace it.
        if (const auto& cached = m_cachedAppearances[slot])
            (void)decodePlayerAppearance(*player, *cached);
        player->m_targetOrientation = m_playerOrientations[slot];
        player->m_interactingIndex = m_playerTargetIndices[slot];
        // Read again through the reference, because the nested call may have changed the region
        // after plane, regionX and regionY were taken.
        const auto newRegion = static_cast<std::uint32_t>(region);
        // A region stepped off the map can carry more than a plane's bits.
        player->m_plane = static_cast<std::int32_t>(newRegion >> 28) & 3;
        player->teleport(
            static_cast<std::int32_t>((newRegion >> 14) & 0xFF) * 8192 + x - m_regionBaseX,
            static_cast<std::int32_t>(newRegion & 0xFF) * 8192 + y - m_regionBaseY);
        player->m_pendingStep = false;
        m_addedPlayers.push_back(index);
        m_movedPlayers.push_back(index);
        return true;
    }
    if (kind == 1) {
        const std::uint32_t change = packet.readBits(2);
        region = packRegion((plane + change) & 3, regionX, regionY);
    } else if (kind == 2) {
        // The low 3 bits are a direction and the upper 2 a plane change: 12 gives direction 4, one
        // region east in x by (1, 0), and plane + 1.
        const std::uint32_t v = packet.readBits(5);
        const auto* delta = playerDirectionDeltas[v & 7];
        // The sums are not masked: a step off the map leaves the region as
        // the packed bits make it.
        region = packRegion((plane + (v >> 3)) & 3, regionX + static_cast<std::uint32_t>(delta[0]),
                            regionY + static_cast<std::uint32_t>(delta[1]));
    } else {
        const std::uint32_t v = packet.readBits(18);
        // Each part wraps in its own width, so regionX 2 with an offset of 255 becomes 1.
        region = packRegion((plane + (v >> 16)) & 3, (regionX + ((v >> 8) & 0xFF)) & 0xFF,
                            (regionY + (v & 0xFF)) & 0xFF);
    }
    return false;
}

// Blocks carry no index and no total length, so each must be read to its exact end for the next
// one to start in the right place. That is why a missing player or an overrun ends the whole
// packet.
void Client::readPlayerUpdateBlocks(Buffer& packet) {
    for (std::int32_t i = 0; i < m_updatedPlayerCount; ++i) {
        const std::int32_t index = m_updatedPlayerIndices[static_cast<std::size_t>(i)];
        const std::shared_ptr<Player> player = m_players[static_cast<std::size_t>(index)];
        std::int32_t mask = packet.readUnsignedByte();
        // Bit 0x2 says that a second mask byte follows. Bytes 0x12 and 0x20 make 0x2012: a spot
        // animation (0x2000) and a sequence (0x10).
        if (mask & 0x2) mask |= packet.readUnsignedByte() << 8;
        if (!player || packet.hasOverrun()) {
            m_entityPacketRefused = true;
            return;
        }
        readPlayerUpdateBlock(packet, index, *player, mask);
        if (m_entityPacketRefused || packet.hasOverrun()) {
            m_entityPacketRefused = true;
            return;
        }
    }
}

// Reads the parts named by the mask. The order of the tests is the order of the data, not of the
// bit values, and each field has its own byte encoding, so neither may be changed alone. The
// pending step is taken last, when the speed is known.
void Client::readPlayerUpdateBlock(Buffer& packet, std::int32_t index, Player& player,
                                   std::int32_t mask) {
    const auto slot = static_cast<std::size_t>(index);
    const std::int32_t cycle = m_cycleCount;
    std::int32_t temporarySpeed = NoTemporarySpeed;
    if (mask & 0x2000) {
        // Read in its own statement because C++ does not fix the order in which call arguments are
        // evaluated.
        const std::int32_t id = packet.readUnsignedShortAdd128();
        player.startSpotAnimation(id, packet.readIntLE(), cycle);
    }
    if (mask & 0x40) {
        const std::int32_t length = packet.readUnsignedByte();
        // The length is compared with what is left before anything is copied, so a short packet
        // leaves the cached appearance as it was.
        if (packet.hasOverrun() || static_cast<std::uint64_t>(length) > packet.remaining()) {
            m_entityPacketRefused = true;
            return;
        }
        auto block = std::make_shared<Buffer>(static_cast<std::uint64_t>(length));
        for (std::int32_t i = 0; i < length; ++i) {
            block->data()[i] = static_cast<std::uint8_t>(packet.readUnsignedByteAdd128());
        }
        // Stored before decoding and whatever its result, so the block is there when the player is
        // added again.
        m_cachedAppearances[slot] = block;
        (void)decodePlayerAppearance(player, *block);
    }
    if (mask & 0x1000) {
        const auto startDx = static_cast<std::int8_t>(packet.readUnsignedByteAdd128());
        const auto startDy = static_cast<std::int8_t>(packet.readUnsignedByteAdd128());
        const auto endDx = static_cast<std::int8_t>(packet.readUnsignedByteAdd128());
        const auto endDy = static_cast<std::int8_t>(packet.readUnsignedByteNeg());
        player.m_forceMoveStartCycle = packet.readUnsignedShort() + cycle;
        player.m_forceMoveEndCycle = packet.readUnsignedShortLEAdd128() + cycle;
        player.m_forceMoveDirection = packet.readUnsignedShortLE();
        std::int32_t x = player.m_pathX[0];
        std::int32_t y = player.m_pathY[0];
        // The offsets count from the tile the player is about to reach, or from the path head if
        // no step is pending. With a pending x of 50, a start offset of -1 and an end offset of 0
        // give a move from 49 to 50.
        if (player.m_pendingStep) {
            x = player.m_pendingStepX;
            y = player.m_pendingStepY;
            player.m_pathLength = 0;
        } else {
            player.m_pathLength = 1;
        }
        player.m_forceMoveStartX = x + startDx;
        player.m_forceMoveStartY = y + startDy;
        player.m_forceMoveEndX = x + endDx;
        player.m_forceMoveEndY = y + endDy;
        player.m_sequenceStepsPending = 0;
    }
    if (mask & 0x4) readHitsplatsAndBars(packet, player, false);
    // Holds for this block only, unlike the speed under 0x4000, which stays with the slot.
    if (mask & 0x100) temporarySpeed = packet.readUnsignedByte128Minus();
    if (mask & 0x1) readPlayerChat(packet, player);
    // A refused chat leaves the position unusable, so none of the later fields are read.
    if (m_entityPacketRefused) return;
    if (mask & 0x4000) {
        m_playerMoveSpeeds[slot] = static_cast<std::int8_t>(packet.readUnsignedByteAdd128());
    }
    if (mask & 0x10) {
        const std::int32_t id = packet.readUnsignedShort();
        const std::int32_t delay = packet.readUnsignedByteNeg();
        if (!packet.hasOverrun()) player.setSequence(id == 0xFFFF ? -1 : id, delay);
    }
    if (mask & 0x800) {
        player.m_colourOverrideStartCycle = packet.readUnsignedShort() + cycle;
        player.m_colourOverrideEndCycle = packet.readUnsignedShortLE() + cycle;
        player.m_colourOverrideHue = static_cast<std::uint8_t>(packet.readUnsignedByteAdd128());
        player.m_colourOverrideSaturation = static_cast<std::uint8_t>(packet.readUnsignedByte());
        player.m_colourOverrideLightness = static_cast<std::uint8_t>(packet.readUnsignedByteNeg());
        player.m_colourOverrideAmount =
            static_cast<std::uint8_t>(packet.readUnsignedByte128Minus());
    }
    if (mask & 0x80) {
        player.m_faceDirection = packet.readUnsignedShortAdd128();
        // A player with an empty path turns at once; otherwise only the direction is stored.
        if (player.m_pathLength == 0) {
            player.m_targetOrientation = player.m_faceDirection;
            player.resetFacing();
        }
    }
    if (mask & 0x20) {
        std::string text = packet.readString();
        // A leading tilde sends the text to the message list for any player and is cut off first.
        // Without it, only the local player's own text is listed; the overhead text is set either
        // way.
        if (!text.empty() && text.front() == '~') {
            text.erase(0, 1);
            addMessage(2, player.m_name.displayText(), text);
        } else if (index == m_localPlayerIndex) {
            addMessage(2, player.m_name.displayText(), text);
        }
        player.m_overheadText = std::move(text);
        player.m_overheadAutoChat = 0;
        player.m_overheadColour = 0;
        player.m_overheadEffect = 0;
        player.m_overheadCycles = PlayerChatCycles;
    }
    if (mask & 0x400) {
        player.m_namePrefix = packet.readString();
        player.m_nameSuffix = packet.readString();
        player.m_levelSuffix = packet.readString();
    }
    if (mask & 0x8) {
        const std::int32_t low = packet.readUnsignedShortLE();
        const std::int32_t high = packet.readUnsignedByteNeg();
        player.m_interactingIndex = interactingFromPacket(low + (high << 16));
    }
    // An overrun cancels the step, since the speed or target may come from missing data.
    if (packet.hasOverrun() || !player.m_pendingStep) return;
    if (temporarySpeed == TeleportSpeed) {
        player.teleport(player.m_pendingStepX, player.m_pendingStepY);
        return;
    }
    const std::int32_t speed =
        temporarySpeed == NoTemporarySpeed ? m_playerMoveSpeeds[slot] : temporarySpeed;
    player.addPathStep(player.m_pendingStepX, player.m_pendingStepY,
                       static_cast<std::int8_t>(speed), this);
}

// Reads a chat header and its compressed text, then sets the overhead text and adds a message.
// Text that is not shown or cannot be decoded is dropped without refusing the packet; only a
// length beyond the remaining data does that.
void Client::readPlayerChat(Buffer& packet, Player& player) {
    const std::int32_t effects = packet.readUnsignedShortAdd128();
    const std::int32_t rightsIndex = packet.readUnsignedByte128Minus();
    const std::int32_t autoChat = packet.readUnsignedByte();
    const std::int32_t length = packet.readUnsignedByteNeg();
    if (packet.hasOverrun() || static_cast<std::uint64_t>(length) > packet.remaining()) {
        m_entityPacketRefused = true;
        return;
    }
    const std::uint64_t textStart = packet.position();
    // The text is skipped by exactly its length whatever happens to it.
    packet.setPosition(textStart + static_cast<std::uint64_t>(length));
    const PlayerRights& rights = getPlayerRights(rightsIndex);
    const bool shown = player.hasNameAndAppearance() &&
                       (!rights.ignorable || !m_entityServices->isIgnored(player.m_name)) &&
                       m_view.specialArea == 0 && !player.m_hidden;
    if (!shown || m_huffmanCodec == nullptr) return;
    Buffer compressed(static_cast<std::uint64_t>(length));
    for (std::int32_t i = 0; i < length; ++i) {
        // The text arrives back to front with 128 added to each byte. With a length of 3, byte 0
        // comes from textStart + 2; adding 128 again in 8 bits restores the value.
        compressed.data()[i] = static_cast<std::uint8_t>(
            packet.data()[textStart + static_cast<std::uint64_t>(length - 1 - i)] + 128);
    }
    std::string decoded;
    if (!m_huffmanCodec->decode(compressed, decoded)) return;
    // Quoting comes before the message is built, so the only image tag added here is the one in
    // the sender's name.
    std::string text = quoteChatMarkup(decoded);
    toSentenceCase(text);
    player.m_overheadText = std::string(trimSpacesAndTabs(text));
    // The high byte is the colour and the low byte the effect: 0x0102 gives colour 1 and effect 2.
    player.m_overheadColour = effects >> 8;
    player.m_overheadEffect = effects & 0xFF;
    player.m_overheadCycles = PlayerChatCycles;
    player.m_overheadAutoChat = autoChat == 255 ? 1 : 0;
    std::string lowered = text;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string_view filter = m_entityServices->chatFilter();
    // Set only for another player with ignorable rights, when a filter exists and the lowercased
    // text does not contain it.
    player.m_overheadFlag2 = player.m_index != m_localPlayerIndex && rights.ignorable &&
                                     !filter.empty() && lowered.find(filter) == std::string::npos
                                 ? 1
                                 : 0;
    std::int32_t type = rights.staff ? 1 : 2;
    if (autoChat == 255) type = rights.staff ? 91 : 90;
    std::string sender = player.m_name.displayText();
    if (rights.iconId != -1) sender = "<img=" + std::to_string(rights.iconId) + ">" + sender;
    addMessage(type, std::move(sender), std::move(text));
}

// Shared by players and NPCs, whose packets have the same layout but encode the hitsplat count and
// health bytes differently; npc selects the encoding.
void Client::readHitsplatsAndBars(Buffer& packet, Actor& actor, bool npc) {
    const std::int32_t cycle = m_cycleCount;
    const std::int32_t hitsplats =
        npc ? packet.readUnsignedByte() : packet.readUnsignedByte128Minus();
    for (std::int32_t i = 0; i < hitsplats && !packet.hasOverrun(); ++i) {
        std::int32_t type = packet.readUnsignedSmart();
        std::int32_t value = -1;
        std::int32_t type2 = -1;
        std::int32_t value2 = -1;
        // The type doubles as a marker: 0x7FFF brings two type and value pairs, 0x7FFE brings
        // neither type nor value, and any other number is itself the type with one value after it.
        // A delay follows in all three cases.
        if (type == 0x7FFF) {
            type = packet.readUnsignedSmart();
            value = packet.readUnsignedSmart();
            type2 = packet.readUnsignedSmart();
            value2 = packet.readUnsignedSmart();
        } else if (type == 0x7FFE) {
            type = -1;
        } else {
            value = packet.readUnsignedSmart();
        }
        const std::int32_t delay = packet.readUnsignedSmart();
        if (!packet.hasOverrun()) actor.addHitsplat(type, value, type2, value2, cycle, delay);
    }
    const auto readHealth = [&packet, npc] {
        return npc ? packet.readUnsignedByteAdd128() : packet.readUnsignedByte128Minus();
    };
    const std::int32_t bars = packet.readUnsignedByteAdd128();
    for (std::int32_t i = 0; i < bars && !packet.hasOverrun(); ++i) {
        const std::int32_t barType = packet.readUnsignedSmart();
        const std::int32_t duration = packet.readUnsignedSmart();
        // This duration removes the bar. No delay or health follows it, so reading on would eat
        // into the next bar.
        if (duration == 0x7FFF) {
            if (!packet.hasOverrun()) actor.removeHealthBar(barType);
            continue;
        }
        const std::int32_t delay = packet.readUnsignedSmart();
        const std::int32_t health = readHealth();
        // The end health is present only for a non-zero duration; with 0 the bar starts and ends
        // at the same value.
        const std::int32_t endHealth = duration != 0 ? readHealth() : health;
        if (!packet.hasOverrun()) {
            actor.addHealthBar(barType, cycle, duration, delay, health, endHealth);
        }
    }
}

}  // namespace mrth::tarnwick
