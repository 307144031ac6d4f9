/*
 * Runs a tiny game world for one connection, turning client packets and timed cycles into server
 * packets and text notes. The calls are expected in order: the login sets up the player encoder,
 * packet 15 marks the region loaded, and only then do cycles move anything. Walk and take packets
 * just store a route and a pending take, which later cycles carry out step by step; chat, talk and
 * examine are answered at once. The player and NPC encoders persist across calls, so what they
 * encode has to match what the client was sent. After changes, a copy of the state goes to the
 * watch, if there is one.
 */
#include "sampleworld/SampleWorldServer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "cachebuilder/SampleRegion.h"
#include "gameserver/ClientPacketFields.h"
#include "gameserver/InterfacePacketEncoder.h"
#include "gameserver/RegionPacketEncoder.h"
#include "sampleworld/SampleWorldIds.h"
#include "sampleworld/SampleWorldPackets.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"

namespace mrth::test {
// Its own namespace: the sample world's sources share one unity build.
namespace sampleworldserver {
namespace {

using Ids = SampleWorldIds;
using tarnwick::test::NpcMove;
using tarnwick::test::PlayerRecord;

// Types the client sends, down to packet 26; clientPacket compares them with the incoming type.
constexpr int RegionLoadedPacket = 15;
constexpr int PublicChatPacket = 16;
constexpr int WalkPacket = 34;
constexpr int TakePacket = 67;
constexpr int TalkPacket = 86;
constexpr int ExamineObjectPacket = 84;
constexpr int ExamineNpcPacket = 91;
constexpr int ExamineGroundItemPacket = 26;
// These two go the other way: the server sends them, with bodies from m_players and m_npcs.
constexpr int PlayerInfoPacket = 36;
constexpr int NpcInfoPacket = 100;
// The game messages of the world (the chat box's plain white lines).
constexpr std::int32_t GameMessageType = 0;
// An inventory packet's key below 0: no component shows it.
constexpr std::int32_t NoComponent = -1;
// The longest public chat line a chat block carries.
constexpr std::size_t ChatCodedBytes = 256;

// Direction codes of a step (dx, dy): a player's walk record and an NPC's.
constexpr std::array<RegionPoint, 8> PlayerDirections{
    {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};
// The rows run in the opposite dy order to the player's table, so the two are not interchangeable:
// a step of (0, 1) is code 1 here but 6 for a player. Only codes 3 and 4 agree.
constexpr std::array<RegionPoint, 8> NpcDirections{
    {{-1, 1}, {0, 1}, {1, 1}, {-1, 0}, {1, 0}, {-1, -1}, {0, -1}, {1, -1}}};

// A step's code is its position in the given table. From (10, 10) to (11, 10) the step is (1, 0),
// code 4 in both tables. Equal tiles, or tiles more than one apart on an axis, match no entry and
// give -1, which a caller must check before using the code as a direction.
std::int32_t DirectionCode(const std::array<RegionPoint, 8>& codes, RegionPoint from,
                           RegionPoint to) {
    const RegionPoint step{to.x - from.x, to.y - from.y};
    for (std::size_t code = 0; code < codes.size(); ++code) {
        if (codes[code] == step) return static_cast<std::int32_t>(code);
    }
    return -1;
}

// What the examine packets say of a thing, by its definition's name.
constexpr const char* ExamineUnknown = "You see nothing special.";

std::string ExamineText(const std::optional<std::string>& name) {
    // A definition that is missing and one with an empty name read the same to the player.
    if (!name || name->empty()) return ExamineUnknown;
    return "It is: " + *name + ".";
}

std::string TileText(RegionPoint tile) {
    return "(" + std::to_string(tile.x) + ", " + std::to_string(tile.y) + ")";
}

ServerPacket GameMessage(const std::string& text) {
    return serverpacket::gameMessage(GameMessageType, std::nullopt, text);
}

}  // namespace
}  // namespace sampleworldserver

namespace sw = sampleworldserver;

// The parameters are moved from in the first two initialisers, so the later ones read m_world and
// m_options instead. That works because the class declares those two members first; keep them
// ahead of m_walkMap and m_random.
SampleWorldServer::SampleWorldServer(std::shared_ptr<const SampleWorld> world, Options options)
    : m_world(std::move(world)),
      m_options(std::move(options)),
      m_walkMap(m_world->map),
      m_codec(SampleWorldChatCodec()),
      m_carried(static_cast<std::size_t>(sw::Ids::Inv::CarriedSlots)),
      m_random(m_options.seed) {
    if (const RegionMap::Placement* start = m_world->map.first(RegionMark::Start))
        m_player = {start->x, start->y};
    // Without a villager mark m_hasVillager stays false, and the villager then neither wanders nor
    // answers.
    if (const RegionMap::Placement* post = m_world->map.first(RegionMark::Villager)) {
        m_villagerPost = {post->x, post->y};
        m_hasVillager = true;
    }
    m_villager = m_villagerPost;
    for (const SampleWorldGroundItem& item : SampleWorldGroundItems(m_world->map))
        m_ground.push_back({{item.x, item.y}, item.object, item.count});
    // Fills the carried slots from 0 up; CarriedSlots must be at least the length of
    // SampleWorldCarried. The slots after them keep object -1, which marks a slot as empty
    // throughout this class.
    std::size_t slot = 0;
    for (const SampleWorldCarriedItem& item : SampleWorldCarried)
        m_carried[slot++] = {item.object, item.count};
    // Lets a watcher see the starting state before any packet or cycle has come.
    publish();
}

// Defined here because the header only declares HuffmanCodec, and destroying the unique_ptr needs
// the complete type.
SampleWorldServer::~SampleWorldServer() = default;

// The hook keeps its own world pointer and options and copies them for each connection. Sessions
// therefore have separate players, items and villagers, but start from the same seed and share one
// watch, where the latest publish replaces the view of the others.
WorldHook SampleWorldServer::Hook(std::shared_ptr<const SampleWorld> world, Options options) {
    WorldHook hook;
    hook.cycleMilliseconds = FakeGameServer::GameTickMilliseconds;
    hook.open = [world = std::move(world), options = std::move(options)] {
        return std::make_unique<SampleWorldServer>(world, options);
    };
    return hook;
}

// Must run before the other calls have any effect. A fresh login returns no packets, since the
// surroundings wait for packet 15; a reconnect skips that wait and restores only the inventory.
WorldAnswer SampleWorldServer::loggedIn(const WorldLogin& login) {
    m_localIndex = login.localIndex;
    m_players = SampleLoginPlayerEncoder(m_localIndex);
    // The picture follows each packet 36 the login sent (the body's
    // appearance): the local player updated, everyone else skipped.
    for (const auto& [type, body] : login.sent) {
        if (type != sw::PlayerInfoPacket) continue;
        // Encoding is done here for its effect on m_players alone; the bytes are dropped because
        // the login has already sent those packets.
        sw::PlayerRecord stay;
        stay.update = true;
        (void)m_players.encode({{m_localIndex, stay}});
    }
    m_loggedIn = true;
    if (!login.reconnected) return {};
    // A reconnected client has the region and what stands in it: the
    // player walks again, and the villager it still shows is left be (this
    // session never told it of one to move). Its inventories went with the
    // old session: what the player carries comes again.
    m_regionLoaded = true;
    // From here on talk finds nobody, chat gets no reply and cycle never steps the villager. The
    // ground items stay in m_ground, so taking them still works.
    m_hasVillager = false;
    std::vector<InventorySlot> slots;
    for (const Carried& carried : m_carried) {
        const std::int32_t slot = static_cast<std::int32_t>(slots.size());
        // Objects travel as id + 1, so an empty slot's -1 becomes 0. Empty slots are listed too,
        // which keeps each entry's slot number equal to its index in m_carried.
        slots.push_back({slot, carried.object + 1, carried.count});
    }
    WorldAnswer answer;
    answer.packets.push_back(
        serverpacket::fullInventory(sw::NoComponent, sw::Ids::Inv::Carried, slots));
    return answer;
}

WorldAnswer SampleWorldServer::clientPacket(const ClientPacketRecord& packet) {
    WorldAnswer answer;
    if (!m_loggedIn) return answer;
    if (packet.type == sw::RegionLoadedPacket) {
        // Only the first packet 15 places the villager and the items; a repeat, or one after a
        // reconnect, is ignored.
        if (!m_regionLoaded) surroundings(answer);
        return answer;
    }
    if (!HasClientPacketLayout(packet.type)) return answer;
    const DecodedClientPacket decoded = DecodeClientPacket(packet.type, packet.body);
    using Handler = void (SampleWorldServer::*)(const DecodedClientPacket&, WorldAnswer&);
    // The handler is chosen before the decode error is looked at, so that a malformed packet
    // leaves a note only if its type is one this world acts on. Other types are dropped silently.
    Handler handler = nullptr;
    switch (packet.type) {
        case sw::WalkPacket:
            handler = &SampleWorldServer::walk;
            break;
        case sw::PublicChatPacket:
            handler = &SampleWorldServer::chat;
            break;
        case sw::TalkPacket:
            handler = &SampleWorldServer::talk;
            break;
        case sw::TakePacket:
            handler = &SampleWorldServer::take;
            break;
        case sw::ExamineObjectPacket:
        case sw::ExamineNpcPacket:
        case sw::ExamineGroundItemPacket:
            handler = &SampleWorldServer::examine;
            break;
        default:
            break;
    }
    if (!decoded.error.empty()) {
        if (handler != nullptr) answer.notes.push_back("dropped: " + decoded.error);
        return answer;
    }
    if (handler != nullptr) (this->*handler)(decoded, answer);
    publish();
    return answer;
}

// The order matters: the player steps first, so a take completes in the same cycle as the last
// step, and the villager then avoids the player's new tile. With a two-step route the item is
// taken in the second cycle; with an empty route, in the next one.
WorldAnswer SampleWorldServer::cycle() {
    WorldAnswer answer;
    if (!m_regionLoaded) return answer;
    ++m_cycles;
    stepPlayer(answer);
    if (m_take && m_route.empty()) finishTake(answer);
    // Cycles count from the region's loading, so the villager tries a step on cycles 4, 8, 12 and
    // so on.
    if (!m_options.villagerStill && m_hasVillager && m_cycles % VillagerStepCycles == 0)
        stepVillager(answer);
    publish();
    return answer;
}

// Subtracts the region's base, so the base tile itself becomes (0, 0) and valid results run from 0
// to Side - 1 on each axis. The range is checked in 64 bits before narrowing, so a large
// coordinate cannot wrap into the region.
std::optional<RegionPoint> SampleWorldServer::RegionTileOf(std::int64_t worldX,
                                                           std::int64_t worldY) {
    const std::int64_t x = worldX - SampleRegionBaseX;
    const std::int64_t y = worldY - SampleRegionBaseY;
    if (x < 0 || y < 0 || x >= RegionMap::Side || y >= RegionMap::Side) return std::nullopt;
    return RegionPoint{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

void SampleWorldServer::surroundings(WorldAnswer& answer) {
    m_regionLoaded = true;
    // The villager is placed through m_npcs, the encoder that its later steps and sayings also
    // use.
    answer.packets = SampleWorldSurroundings(m_world->map, m_npcs);
    answer.notes.push_back("region loaded: the villager at " + sw::TileText(m_villager) + ", " +
                           std::to_string(m_ground.size()) + " ground items");
}

void SampleWorldServer::walk(const DecodedClientPacket& packet, WorldAnswer& answer) {
    const std::int64_t worldX = packet.number("x");
    const std::int64_t worldY = packet.number("y");
    const std::string what = "walk to world (" + std::to_string(worldX) + ", " +
                             std::to_string(worldY) + ") mode " +
                             std::to_string(packet.number("mode"));
    const std::optional<RegionPoint> target = RegionTileOf(worldX, worldY);
    if (!target) {
        answer.notes.push_back(what + ": outside the region, dropped");
        return;
    }
    // A new walk cancels a pending take; otherwise finishTake would run when this route ends,
    // though the player had chosen to go elsewhere. A click outside the region returns earlier and
    // leaves both the route and the take alone.
    m_take.reset();
    m_route = m_walkMap.route(m_player, *target);
    // An empty route means the player stays put, so the note gives the current tile as the end.
    const RegionPoint end = m_route.empty() ? m_player : m_route.back();
    answer.notes.push_back(what + ", tile " + sw::TileText(*target) + ": " +
                           std::to_string(m_route.size()) + " steps to " + sw::TileText(end));
}

// Decodes the client's text and codes it again rather than echoing the bytes. This gives readable
// text for the note and applies the ChatCodedBytes limit to what is sent back.
void SampleWorldServer::chat(const DecodedClientPacket& packet, WorldAnswer& answer) {
    const std::string coded = packet.text("text");
    tarnwick::Buffer in(coded.size());
    in.appendBytes(reinterpret_cast<const std::uint8_t*>(coded.data()), coded.size());
    in.setPosition(0);
    std::string text;
    if (!m_codec->decode(in, text)) {
        answer.notes.push_back("public chat: the text does not decode, dropped");
        return;
    }
    tarnwick::Buffer out(sw::ChatCodedBytes);
    out.setPosition(0);
    (void)m_codec->encode(out, text);
    // Text too long for the buffer shows up as an overrun, so this check must come before the
    // coded bytes are used.
    if (out.hasOverrun()) {
        answer.notes.push_back("public chat: too long, dropped");
        return;
    }
    const auto colour = static_cast<std::int32_t>(packet.number("colour"));
    const auto effect = static_cast<std::int32_t>(packet.number("effect"));
    // The block takes only the bytes written, up to out.position(), not the whole buffer. Colour
    // and effect go back as the client sent them.
    sw::PlayerRecord record;
    record.update = true;
    record.blocks.chat = tarnwick::test::PlayerChatRecord{
        colour, effect, 0, 0, std::vector<std::uint8_t>(out.data(), out.data() + out.position())};
    answer.packets.emplace_back(sw::PlayerInfoPacket, m_players.encode({{m_localIndex, record}}));
    answer.notes.push_back("public chat \"" + text + "\" (colour " + std::to_string(colour) +
                           ", effect " + std::to_string(effect) + ")");
    if (m_hasVillager) villagerSays(VillagerChatAnswer, answer);
}

void SampleWorldServer::talk(const DecodedClientPacket& packet, WorldAnswer& answer) {
    const std::int64_t index = packet.number("id");
    if (!m_hasVillager || index != SampleWorldVillagerIndex) {
        answer.notes.push_back("talk-to NPC " + std::to_string(index) + ": nobody there");
        return;
    }
    answer.notes.push_back("talk-to the villager");
    villagerSays(VillagerTalk, answer);
}

// Says the line twice: as overhead text through the NPC encoder, and as a game message in the chat
// box.
void SampleWorldServer::villagerSays(const std::string& text, WorldAnswer& answer) {
    sw::NpcMove say;
    say.kind = sw::NpcMove::Kind::Update;
    say.blocks.say = text;
    answer.packets.emplace_back(sw::NpcInfoPacket,
                                m_npcs.encode({{SampleWorldVillagerIndex, say}}, {}, false));
    answer.packets.push_back(sw::GameMessage("Villager: " + text));
}

void SampleWorldServer::take(const DecodedClientPacket& packet, WorldAnswer& answer) {
    const std::int64_t object = packet.number("id");
    const std::optional<RegionPoint> tile = RegionTileOf(packet.number("x"), packet.number("y"));
    const std::string what = "take object " + std::to_string(object);
    // The tile test comes first because the lambda dereferences tile. Both the tile and the object
    // id must match one item; a refused take changes neither the route nor an earlier pending
    // take.
    const bool there = tile && std::any_of(m_ground.begin(), m_ground.end(), [&](const GroundItem& g) {
                           return g.tile == *tile && g.object == object;
                       });
    if (!there) {
        answer.notes.push_back(what + ": none lies there, dropped");
        return;
    }
    // Kept as tile and id, not as a reference into m_ground; finishTake looks the item up again on
    // arrival.
    m_take = PendingTake{*tile, static_cast<std::int32_t>(object)};
    m_route = m_walkMap.route(m_player, *tile);
    answer.notes.push_back(what + " at " + sw::TileText(*tile) + ": " + std::to_string(m_route.size()) +
                           " steps there");
}

// Looks only at the definitions, not at whether such a thing stands in the world. Packet 91 names
// its id field npcType, the other two use id, and packet 84 is the one that reads locTypes. An id
// without a definition leaves name unset and gets the ExamineUnknown text.
void SampleWorldServer::examine(const DecodedClientPacket& packet, WorldAnswer& answer) {
    const auto& definitions = m_world->content.definitions;
    std::optional<std::string> name;
    const auto id = static_cast<std::int32_t>(
        packet.type == sw::ExamineNpcPacket ? packet.number("npcType") : packet.number("id"));
    if (packet.type == sw::ExamineNpcPacket) {
        if (const auto found = definitions.npcTypes.find(id); found != definitions.npcTypes.end())
            name = found->second.name;
    } else if (packet.type == sw::ExamineGroundItemPacket) {
        if (const auto found = definitions.objTypes.find(id); found != definitions.objTypes.end())
            name = found->second.name;
    } else {
        if (const auto found = definitions.locTypes.find(id); found != definitions.locTypes.end())
            name = found->second.name;
    }
    const std::string text = sw::ExamineText(name);
    answer.notes.push_back("examine (packet " + std::to_string(packet.type) + ") id " +
                           std::to_string(id) + ": \"" + text + "\"");
    answer.packets.push_back(sw::GameMessage(text));
}

void SampleWorldServer::stepPlayer(WorldAnswer& answer) {
    if (m_route.empty()) return;
    const RegionPoint next = m_route.front();
    const std::int32_t code = sw::DirectionCode(sw::PlayerDirections, m_player, next);
    m_route.erase(m_route.begin());
    // A route entry that is not a neighbouring tile ends the walk where the player stands. A
    // pending take then fails in the same cycle, as the route is now empty.
    if (code < 0) {
        m_route.clear();
        return;
    }
    sw::PlayerRecord record;
    record.kind = sw::PlayerRecord::Kind::Walk;
    record.value = static_cast<std::uint32_t>(code);
    answer.packets.emplace_back(sw::PlayerInfoPacket, m_players.encode({{m_localIndex, record}}));
    m_player = next;
}

void SampleWorldServer::stepVillager(WorldAnswer& answer) {
    // A few tries at a step that keeps it near its post and off the player.
    m_random = m_random * 1103515245u + 12345u;
    // Uses the upper half of the generator's state, because its lowest bits repeat in very short
    // cycles. With the default seed of 114 the first draw is 1246698691; shifted it is 19023, and
    // modulo 8 that gives code 7, the step (1, -1).
    const std::uint32_t first = (m_random >> 16) % sw::NpcDirections.size();
    // Tries each of the eight directions once, wrapping round from the drawn one: 7, 0, 1 and so
    // on. If none fits, the villager stays and no packet is sent.
    for (std::uint32_t i = 0; i < sw::NpcDirections.size(); ++i) {
        const std::int32_t code = static_cast<std::int32_t>((first + i) % sw::NpcDirections.size());
        const RegionPoint step = sw::NpcDirections[static_cast<std::size_t>(code)];
        const RegionPoint next{m_villager.x + step.x, m_villager.y + step.y};
        // The range holds per axis, so the villager roams a 7 by 7 square: with a post at (20,
        // 20), x and y stay within 17 to 23.
        if (std::abs(next.x - m_villagerPost.x) > VillagerRange ||
            std::abs(next.y - m_villagerPost.y) > VillagerRange || next == m_player ||
            !m_walkMap.canStep(m_villager, next)) {
            continue;
        }
        sw::NpcMove move;
        move.kind = sw::NpcMove::Kind::Walk;
        move.direction = code;
        answer.packets.emplace_back(sw::NpcInfoPacket,
                                    m_npcs.encode({{SampleWorldVillagerIndex, move}}, {}, false));
        m_villager = next;
        return;
    }
}

void SampleWorldServer::finishTake(WorldAnswer& answer) {
    const PendingTake take = *m_take;
    // Cleared before anything can return; a take left pending would be tried again on every cycle.
    m_take.reset();
    const auto item = std::find_if(m_ground.begin(), m_ground.end(), [&](const GroundItem& g) {
        return g.tile == take.tile && g.object == take.object;
    });
    // The route may end short of an item that cannot be reached, so the player's tile is checked
    // here and not when the take is accepted.
    if (!(m_player == take.tile) || item == m_ground.end()) {
        answer.notes.push_back("take: the player did not reach " + sw::TileText(take.tile));
        return;
    }
    // Coins go on the carried pile; anything else into the first free slot.
    const bool stacks = item->object == sw::Ids::Obj::Coins;
    // For anything but coins this matches no slot, so the search for a free one follows. Coins
    // already carried are found here, which lets them be picked up even when every slot is in use.
    auto slot = std::find_if(m_carried.begin(), m_carried.end(), [&](const Carried& c) {
        return stacks && c.object == item->object;
    });
    if (slot == m_carried.end())
        slot = std::find_if(m_carried.begin(), m_carried.end(),
                            [](const Carried& c) { return c.object < 0; });
    // With no room the item stays in m_ground and no removal is sent, so it can be taken later.
    if (slot == m_carried.end()) {
        answer.packets.push_back(sw::GameMessage("You have no room to carry that."));
        answer.notes.push_back("take: no free slot");
        return;
    }
    // A free slot starts at count 0 so that the addition below serves both cases: 30 coins on the
    // pile of 125 make 155, and a loaf in a free slot makes 1.
    if (slot->object < 0) *slot = {item->object, 0};
    slot->count += item->count;
    const auto slotIndex = static_cast<int>(slot - m_carried.begin());
    for (ServerPacket& packet : SampleWorldGroundItemPackets(
             {item->tile.x, item->tile.y, item->object, item->count}, GroundItemChange::Removed))
        answer.packets.push_back(std::move(packet));
    // Sends the slot's new total, not the amount gained, with the id raised by 1 as in the full
    // inventory.
    answer.packets.push_back(serverpacket::partialInventory(
        sw::NoComponent, sw::Ids::Inv::Carried, {{slotIndex, slot->object + 1, slot->count}}));
    answer.notes.push_back("took object " + std::to_string(item->object) + " x" +
                           std::to_string(item->count) + " at " + sw::TileText(item->tile) + " into slot " +
                           std::to_string(slotIndex) + " (now " + std::to_string(slot->count) +
                           ")");
    // Erased last, since the packets and the note above still read through item, which this
    // invalidates.
    m_ground.erase(item);
}

// Copies the state into a fresh view and hands it over whole, so a reader on another thread never
// touches the server's own members.
void SampleWorldServer::publish() const {
    if (!m_options.watch) return;
    SampleWorldView view;
    view.player = m_player;
    view.villager = m_villager;
    view.cycles = m_cycles;
    view.groundItems = static_cast<std::int32_t>(m_ground.size());
    // An empty slot is shown as (0, 0), so a reader should tell it by its count and not look for
    // -1.
    for (const Carried& c : m_carried)
        view.carried.emplace_back(c.object < 0 ? 0 : c.object, c.object < 0 ? 0 : c.count);
    m_options.watch->publish(view);
}

}  // namespace mrth::test
