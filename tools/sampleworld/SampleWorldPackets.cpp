/*
 * Builds the packets that put a player into the sample world: their looks, the screen and its
 * panels, what they carry, the villagers and items around them, and the greetings. Each function
 * only returns packets, so sending them, and in what order, is left to the caller. Places come
 * from the marks of the RegionMap: SampleWorldSurroundings sends villagers relative to the Start
 * mark, and turns the list from SampleWorldGroundItems into packets through
 * SampleWorldGroundItemPackets, which places an item by its zone instead.
 */
#include "sampleworld/SampleWorldPackets.h"

#include "cachebuilder/HuffmanLengths.h"
#include "entityupdates/NpcInfoEncoder.h"
#include "gameserver/InterfacePacketEncoder.h"
#include "gameserver/RegionPacketEncoder.h"
#include "sampleworld/SampleWorldIds.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"
#include "zoneupdates/ZoneUpdateEncoder.h"

namespace mrth::test {
namespace {

using Ids = SampleWorldIds;
constexpr int NpcInfoPacket = 100;
// Every option of a ground item offered.
constexpr std::int32_t AllItemOptions = 31;
// Body part k's slot (slots 8, 11, 4, 6, 9, 7, 10) and kits sent as 0x100 +
// kit id.
constexpr std::int32_t BodyPartSlots[Ids::Kit::BodyParts] = {8, 11, 4, 6, 9, 7, 10};
constexpr std::int32_t KitSlotValue = 0x100;
// The villager faces west, towards the well beside its post.
constexpr std::int32_t FacingWest = 3;
// An inventory packet's key: below 0 no component shows the inventory (the
// screen's scripts read it).
constexpr std::int32_t NoComponent = -1;

// Clears the low three bits, which rounds down to the first tile of an 8-tile zone: 29 gives 24,
// and 24 stays 24.
std::int32_t ZoneBase(std::int32_t tile) {
    return tile & ~7;
}

}  // namespace

// Only the appearance block is filled in, so the update carries no other change to the player. An
// empty name is replaced by the default one.
std::vector<std::uint8_t> SampleWorldAppearanceUpdate(std::int32_t localIndex,
                                                      const std::string& name) {
    tarnwick::test::AppearanceRecord appearance;
    // The part number doubles as the kit id: part 2 puts 0x102 into slot 4. Slots that
    // BodyPartSlots doesn't list keep the record's initial value.
    for (std::int32_t part = 0; part < Ids::Kit::BodyParts; ++part)
        appearance.slots[static_cast<std::size_t>(BodyPartSlots[part])] = KitSlotValue + part;
    // Stand, turn, walk, walk back, left and right, run.
    appearance.sequences = {Ids::Seq::Stand, Ids::Seq::Turn, Ids::Seq::Walk, Ids::Seq::Walk,
                            Ids::Seq::Walk,  Ids::Seq::Walk, Ids::Seq::Walk};
    appearance.name = name.empty() ? SampleWorldDefaultName : name;
    tarnwick::test::PlayerBlocks blocks;
    blocks.appearance = appearance;
    return EncodeSampleLocalPlayerUpdate(localIndex, blocks);
}

// Items come out in the order of the map's placements, at the marks' own region tiles. The count
// starts at 1, and only coins change it.
std::vector<SampleWorldGroundItem> SampleWorldGroundItems(const RegionMap& map) {
    std::vector<SampleWorldGroundItem> items;
    std::size_t coinMark = 0;
    for (const RegionMap::Placement& mark : map.placements) {
        SampleWorldGroundItem item{mark.x, mark.y, 0, 1};
        if (mark.mark == RegionMark::Coins) {
            item.object = Ids::Obj::Coins;
            // The counter moves on at coin marks alone, and the remainder wraps it: with three
            // stacks, the fourth coin mark would get the first stack again. Reordering the map's
            // coin marks therefore changes which pile is how big.
            item.count = SampleWorldCoinStacks[coinMark++ % std::size(SampleWorldCoinStacks)];
        } else if (mark.mark == RegionMark::Bread) {
            item.object = Ids::Obj::Bread;
        } else if (mark.mark == RegionMark::Log) {
            item.object = Ids::Obj::Log;
        } else {
            continue;
        }
        items.push_back(item);
    }
    return items;
}

// Returns two packets that belong together: the zone base, then the update encoded against that
// same base. An item at 29, 10 has the base 24, 8, which leaves 5, 2 within the zone. Sent alone
// or after another base, the update would no longer match its zone.
std::vector<ServerPacket> SampleWorldGroundItemPackets(const SampleWorldGroundItem& item,
                                                       GroundItemChange change) {
    using tarnwick::test::ZoneUpdateEncoder;
    tarnwick::ZoneUpdate update;
    update.kind = change == GroundItemChange::Added ? tarnwick::ZoneUpdate::GroundItemAdded
                                                    : tarnwick::ZoneUpdate::GroundItemRemoved;
    update.x = item.x;
    update.y = item.y;
    update.id = item.object;
    update.quantity = item.count;
    update.optionMask = AllItemOptions;
    const std::int32_t zoneX = ZoneBase(item.x);
    const std::int32_t zoneY = ZoneBase(item.y);
    const tarnwick::test::EncodedPacket base = ZoneUpdateEncoder::encodeZoneBase(zoneX, zoneY);
    const tarnwick::test::EncodedPacket single =
        ZoneUpdateEncoder::encodeSingle(update, zoneX, zoneY);
    return {{base.type, base.body}, {single.type, single.body}};
}

// Villager offsets are counted from the Start mark, so they hold only for a player standing there:
// a villager at x 20 with the start at x 25 gets dx -5. Without a Start mark the result is empty,
// ground items included.
std::vector<ServerPacket> SampleWorldSurroundings(const RegionMap& map,
                                                  tarnwick::test::NpcInfoEncoder& npcs) {
    std::vector<ServerPacket> packets;
    const RegionMap::Placement* start = map.first(RegionMark::Start);
    if (start == nullptr) return packets;
    std::vector<tarnwick::test::NpcAddition> villagers;
    for (const RegionMap::Placement& mark : map.placements) {
        if (mark.mark != RegionMark::Villager) continue;
        tarnwick::test::NpcAddition villager;
        // The list's size before the push numbers the villagers, so several marks get consecutive
        // indices and no two share one.
        villager.index = SampleWorldVillagerIndex + static_cast<std::int32_t>(villagers.size());
        villager.typeId = Ids::Npc::Villager;
        villager.dx = mark.x - start->x;
        villager.dy = mark.y - start->y;
        villager.facing = FacingWest;
        villagers.push_back(villager);
    }
    // With no villager mark the encoder isn't called and no NPC packet is sent.
    if (!villagers.empty()) packets.emplace_back(NpcInfoPacket, npcs.encode({}, villagers, false));
    for (const SampleWorldGroundItem& item : SampleWorldGroundItems(map)) {
        // Appends each item's pair unbroken, base first, so every update follows its own zone
        // base.
        for (ServerPacket& packet : SampleWorldGroundItemPackets(item, GroundItemChange::Added))
            packets.push_back(std::move(packet));
    }
    return packets;
}

ServerPacket SampleWorldRootInterface() {
    return serverpacket::rootInterface(Ids::Interface::GameScreen);
}

// Attaches the window to the screen's root component, as a non-modal interface.
ServerPacket SampleWorldMapWindow() {
    constexpr int NotModal = 1;
    return serverpacket::openInterface(NotModal, Ids::Screen::id(Ids::Screen::Root),
                                       Ids::WorldMap::Interface);
}

std::vector<ServerPacket> SampleWorldLoginPackets() {
    std::vector<InventorySlot> slots;
    // Carried items fill the slots from 0 without gaps, as the size is read before the push.
    // Object ids go out one higher, so object 7 is sent as 8.
    for (const SampleWorldCarriedItem& item : SampleWorldCarried)
        slots.push_back({static_cast<int>(slots.size()), item.object + 1, item.count});
    std::vector<ServerPacket> packets{
        serverpacket::fullInventory(NoComponent, Ids::Inv::Carried, slots)};
    for (const SampleWorldSkillLevel& skill : SampleWorldSkills)
        packets.push_back(serverpacket::stat(skill.skill, skill.level, skill.experience));
    // The panels in the side panel's slot, and the tab that shows them.
    packets.push_back(serverpacket::openInterface(SampleWorldPanelsType,
                                                  Ids::Screen::id(Ids::Screen::PanelSlot),
                                                  Ids::Interface::Panels));
    // Tabs are numbered on from FirstTab, so the last one is at FirstTab + TabCount - 1. The false
    // makes it visible.
    packets.push_back(serverpacket::componentHidden(
        Ids::Screen::id(Ids::Screen::FirstTab + Ids::Screen::TabCount - 1), false));
    packets.push_back(SampleWorldHighlightButton());
    return packets;
}

ServerPacket SampleWorldGreeting() {
    return serverpacket::gameMessage(SampleWorldWelcomeType, std::nullopt, SampleWorldWelcome);
}

// The codec is needed only while the message is encoded, so it is built for this call and released
// on return.
ServerPacket SampleWorldWardenGreeting() {
    const std::unique_ptr<tarnwick::HuffmanCodec> codec = SampleWorldChatCodec();
    return serverpacket::privateMessage(*codec, SampleWorldWarden::Name, SampleWorldWarden::IdHigh,
                                        SampleWorldWarden::IdLow, SampleWorldWarden::Rank,
                                        SampleWorldWarden::Text);
}

// Huffman text can be read back only with a code built from the same lengths, so both ends of the
// chat have to use this table.
std::unique_ptr<tarnwick::HuffmanCodec> SampleWorldChatCodec() {
    const std::vector<std::uint8_t> lengths = SampleHuffmanLengths();
    tarnwick::Buffer file(lengths.size());
    file.appendBytes(lengths.data(), lengths.size());
    // Goes back to the first length after the append, so that the codec reads the table from its
    // start.
    file.setPosition(0);
    return std::make_unique<tarnwick::HuffmanCodec>(file);
}

}  // namespace mrth::test
