// The client's players and NPCs: their slots, creation and removal, the
// rights table, the run-path filling and the one-off entity packets.
#include <atomic>

#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/world/ClientWorldChanges.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/ConsoleServices.h"
#include "tarnwick/morvith3/world/ClientServices.h"
#include "tarnwick/morvith3/world/EntityServices.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/RouteFinder.h"
#include "web/GamePreferences.h"

namespace mrth::tarnwick {
namespace {

// Keeps the fixed arrays of player and NPC slots: looks actors up, creates players, removes both
// kinds, and applies packets that start an animation, a spot animation or a head icon on one of
// them. Removal runs the script trigger while the actor still stands in its slot, then frees the
// tile-slot entries attached to it, then empties the slot. The packet readers take all their
// fields before testing for an overrun, so a short packet changes no entity. The plane has a
// static copy here for callers that hold no Client.
std::atomic<std::int32_t> s_plane{0};

// An unsigned 16-bit field cannot carry -1, so 65535 stands for none and becomes the -1 that
// m_sequence uses; 0..65534 pass unchanged.
std::int32_t noneFrom16(std::int32_t value) {
    return value == 0xFFFF ? -1 : value;
}

}  // namespace

// Looked up by row position, not by the first number of a row: index 5 gives the row that starts
// with 10. Row 0 also answers for an index outside the table, so it has to stay first.
const std::array<Client::PlayerRights, 17> Client::PlayerRightsTable{{
    {-1, true, false, true},
    {0, true, true, true},
    {1, true, true, false},
    {2, false, false, true},
    {3, false, false, true},
    {10, false, false, true},
    {22, false, false, true},
    {41, false, false, true},
    {42, false, false, true},
    {43, false, false, true},
    {44, false, false, true},
    {45, false, false, true},
    {46, false, false, true},
    {47, false, false, true},
    {48, false, false, true},
    {49, false, false, true},
    {52, false, false, true},
}};

const Client::PlayerRights& Client::getPlayerRights(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= PlayerRightsTable.size()) {
        return PlayerRightsTable[0];
    }
    return PlayerRightsTable[static_cast<std::size_t>(index)];
}

void Client::addMessage(std::int32_t type, const std::string& sender, const std::string& text) {
    addChannelMessage(type, sender, text, {});
}

void Client::addChannelMessage(std::int32_t type, const std::string& sender,
                               const std::string& text, const std::string& channel) {
    const std::int32_t mode = getChatTimestampMode();
    // The history has its own copy of the mode, so it is brought in line with the preference
    // before the message is stored.
    if (mode != m_chatHistory.timestampMode()) m_chatHistory.setTimestampMode(mode);
    m_chatHistory.add(type, sender, text, channel, m_cycleCount);
    m_chatStamp = m_interfaceCycle;
    // Console messages are printed to the console too, as bare text without sender or channel.
    if (type == ConsoleChatType) m_console->print(ConsoleChatLevel, text);
}

void Client::clearChatHistory() {
    m_chatHistory.clear();
}

// Without preferences the history's own mode comes back, so the comparison in addChannelMessage
// finds no difference.
std::int32_t Client::getChatTimestampMode() const {
    return m_gamePreferences ? m_gamePreferences->chatTimestampMode().value()
                             : m_chatHistory.timestampMode();
}

// Both copies are written. With the history alone changed, the next message would put the old
// preference back.
void Client::setChatTimestampMode(std::int32_t mode) {
    if (m_gamePreferences) (void)m_gamePreferences->chatTimestampMode().set(mode, Notify::No);
    m_chatHistory.setTimestampMode(mode);
}

// Null means an index out of range or an empty slot. The returned pointer shares ownership, so the
// player outlives a removal for as long as the caller holds it.
std::shared_ptr<Player> Client::getPlayer(std::int32_t index) const {
    if (index < 0 || index >= MaxPlayers) return nullptr;
    return m_players[static_cast<std::size_t>(index)];
}

std::shared_ptr<Npc> Client::getNpc(std::int32_t index) const {
    if (index < 0 || index >= MaxNpcs) return nullptr;
    return m_npcs[static_cast<std::size_t>(index)];
}

// Takes a position in the list of current NPCs and gives the slot index to pass to getNpc. The -1
// for a position past the list makes getNpc return null.
std::int32_t Client::getNpcIndex(std::int32_t i) const {
    if (i < 0 || i >= npcCount()) return -1;
    return m_npcIndices[static_cast<std::size_t>(i)];
}

std::int32_t Client::playerRegion(std::int32_t index) const {
    if (index < 0 || index >= MaxPlayers) return 0;
    return m_playerRegions[static_cast<std::size_t>(index)];
}

std::int32_t Client::playerMoveSpeed(std::int32_t index) const {
    if (index < 0 || index >= MaxPlayers) return 0;
    return m_playerMoveSpeeds[static_cast<std::size_t>(index)];
}

void Client::setPlane(std::int32_t plane) {
    m_plane = plane;
    // Relaxed order is enough for the number alone; a reader must not take it as a sign that other
    // client state is up to date.
    s_plane.store(plane, std::memory_order_relaxed);
}

std::int32_t Client::currentPlane() {
    return s_plane.load(std::memory_order_relaxed);
}

void Client::setEntityServices(std::unique_ptr<EntityServices> services) {
    // Null restores the built-in triggers, so the pointer is set after this call; the trigger
    // functions use it without a test.
    m_entityServices = services ? std::move(services) : std::make_unique<ClientEntityTriggers>(*this);
}

std::shared_ptr<Player> Client::createPlayer(std::int32_t index) {
    // Slot 0 is refused here and in removePlayer, although getPlayer accepts it.
    if (index <= 0 || index >= MaxPlayers) return nullptr;
    auto player = std::make_shared<Player>();
    player->m_index = index;
    m_players[static_cast<std::size_t>(index)] = player;
    // The local player has a second owner, which must name the same object as the slot:
    // stepActorPose recognises the local player by this pointer.
    if (index == m_localPlayerIndex) m_localPlayerHandle = player;
    return player;
}

void Client::removePlayer(std::int32_t index) {
    if (index <= 0 || index >= MaxPlayers) return;
    auto& slot = m_players[static_cast<std::size_t>(index)];
    // Runs for an empty slot too, unlike removeNpc, and before the reset so that the script can
    // still reach the player.
    runPlayerTrigger(EntityServices::TriggerPlayerRemoved, index);
    if (slot) {
        for (const std::int32_t id : slot->listAttachedIds()) m_tileSlotGrid.freeEntry(id);
    }
    if (index == m_localPlayerIndex) m_localPlayerHandle.reset();
    slot.reset();
}

void Client::removeNpc(std::int32_t index) {
    if (index < 0 || index >= MaxNpcs) return;
    auto& slot = m_npcs[static_cast<std::size_t>(index)];
    if (!slot) return;
    runNpcTrigger(EntityServices::TriggerNpcRemoved, *slot);
    for (const std::int32_t id : slot->listAttachedIds()) m_tileSlotGrid.freeEntry(id);
    // Someone may still hold the NPC after its slot is emptied; it then has no type, which
    // runNpcTrigger reports as -1.
    slot->m_type.reset();
    slot.reset();
}

void Client::runPlayerTrigger(std::int32_t trigger, std::int32_t index) {
    // The active player is set before the script starts. Players have no type or category, hence
    // the two -1.
    m_entityServices->setScriptActivePlayer(index);
    m_entityServices->runTriggerScript(trigger, -1, -1);
}

void Client::runNpcTrigger(std::int32_t trigger, const Npc& npc) {
    m_entityServices->setScriptActiveNpc(npc.m_index);
    const std::int32_t id = npc.m_type ? npc.m_type->m_id : -1;
    const std::int32_t category = npc.m_type ? npc.m_type->m_category : -1;
    m_entityServices->runTriggerScript(trigger, id, category);
}

// Fills the gap between the newest path tile, index 0, and the given tile with running steps found
// by the route finder. Nothing is added when either end lies too near the region's edge.
void Client::addRunPathSteps(Player& player, std::int32_t x, std::int32_t y) {
    const std::int32_t size = player.getSize();
    const auto inside = [size](std::int32_t value) {
        // A margin of the actor's size on both sides: size 1 allows tiles 1 to RegionTiles - 2.
        return value >= size && value < Actor::RegionTiles - size;
    };
    if (!inside(player.m_pathX[0]) || !inside(player.m_pathY[0]) || !inside(x) || !inside(y)) {
        return;
    }
    // The mask keeps the index below PlaneCount, which works only while that is a power of two.
    const std::int32_t plane = player.m_plane & (PlaneCount - 1);
    const TileRouteStrategy strategy = makeTileStrategy(x, y);
    const std::int32_t count =
        findRoute(player.m_pathX[0], player.m_pathY[0], size, strategy,
                  m_collisionMaps[static_cast<std::size_t>(plane)],
                  RouteFinder::Buffer(m_routeBufferX), RouteFinder::Buffer(m_routeBufferY));
    // The route's last tile is left out: a count of 4 pushes three steps, a count of 0 or 1 none.
    for (std::int32_t i = 0; i + 1 < count; ++i) {
        player.pushPathStep(m_routeBufferX[static_cast<std::size_t>(i)],
                            m_routeBufferY[static_cast<std::size_t>(i)], Actor::SpeedRun);
    }
}

bool Client::readNpcSequence(Buffer& packet) {
    // The order of the reads and the variant of each are the packet's layout, so they cannot be
    // swapped or merged.
    const std::int32_t delay = packet.readUnsignedByteNeg();
    const std::int32_t index = packet.readUnsignedShortLE();
    const std::int32_t sequence = noneFrom16(packet.readUnsignedShortLEAdd128());
    if (packet.hasOverrun()) return false;
    // An empty slot is no error: the fields are consumed and the packet counts as read.
    if (const auto npc = getNpc(index)) npc->setSequence(sequence, delay);
    return true;
}

bool Client::readPlayerSpotAnimation(Buffer& packet) {
    const std::int32_t index = packet.readUnsignedShortAdd128();
    const std::int32_t id = packet.readUnsignedShort();
    const std::int32_t value = packet.readIntLE();
    if (packet.hasOverrun()) return false;
    const auto player = index == m_localPlayerIndex ? m_localPlayerHandle : getPlayer(index);
    if (player) player->startSpotAnimation(id, value, m_cycleCount);
    return true;
}

bool Client::readNpcSpotAnimation(Buffer& packet) {
    const std::int32_t id = packet.readUnsignedShort();
    const std::int32_t value = packet.readIntME();
    const std::int32_t index = packet.readUnsignedShortAdd128();
    if (packet.hasOverrun()) return false;
    if (const auto npc = getNpc(index)) npc->startSpotAnimation(id, value, m_cycleCount);
    return true;
}

// Only the id is cleared. Frame, loop and delay counters keep their values, and movement and spot
// animations go on.
void Client::stopAllSequences() {
    for (const auto& player : m_players) {
        if (player) player->m_sequence = -1;
    }
    for (const auto& npc : m_npcs) {
        if (npc) npc->m_sequence = -1;
    }
}

bool Client::readNpcHeadIconOverride(Buffer& packet) {
    const std::int32_t index = packet.readUnsignedShortAdd128();
    const std::int32_t slot = packet.readUnsignedByteAdd128();
    const std::int32_t group = packet.readIntIME();
    // Passed on as read: 65535 is not turned into -1 here, unlike the id in readNpcSequence.
    const std::int32_t spriteIndex = packet.readUnsignedShortAdd128();
    if (packet.hasOverrun()) return false;
    if (const auto npc = getNpc(index)) npc->setHeadIconOverride(slot, group, spriteIndex);
    return true;
}

}  // namespace mrth::tarnwick
