/*
 * Builds the packets that put one NPC and one ground item near the sample player, and the packet
 * that removes the NPC. The NPC is placed by its offset from the player, the item by its offset
 * within a zone. The zone base therefore has to go out before the item's packet.
 */
#include "zoneupdates/SampleNeighbours.h"

#include "entityupdates/NpcInfoEncoder.h"
#include "zoneupdates/ZoneUpdateEncoder.h"

namespace mrth::tarnwick::test {
namespace {

constexpr int NpcInfoPacket = 100;
constexpr std::int32_t NpcFacingWest = 3;
// Every option of the item offered.
constexpr std::int32_t AllItemOptions = 31;

// Clears the low three bits to reach the corner of the 8 x 8 zone: 47 becomes 40 and 51 becomes
// 48.
std::int32_t ZoneBase(std::int32_t tile) {
    return tile & ~7;
}

}  // namespace

std::vector<mrth::test::ServerPacket> sampleNeighbours() {
    using Ids = SampleNeighbourIds;
    std::vector<mrth::test::ServerPacket> packets;
    NpcAddition guard;
    guard.index = Ids::NpcIndex;
    guard.typeId = Ids::NpcType;
    guard.dx = Ids::NpcX - Ids::PlayerX;
    guard.dy = Ids::NpcY - Ids::PlayerY;
    guard.facing = NpcFacingWest;
    NpcInfoEncoder npcs;
    packets.emplace_back(NpcInfoPacket, npcs.encode({}, {guard}, false));

    const std::int32_t zoneX = ZoneBase(Ids::ItemX);
    const std::int32_t zoneY = ZoneBase(Ids::ItemY);
    const EncodedPacket base = ZoneUpdateEncoder::encodeZoneBase(zoneX, zoneY);
    packets.emplace_back(base.type, base.body);
    ZoneUpdate coin;
    coin.kind = ZoneUpdate::GroundItemAdded;
    coin.x = Ids::ItemX;
    coin.y = Ids::ItemY;
    coin.id = Ids::ItemId;
    coin.quantity = Ids::ItemQuantity;
    coin.optionMask = AllItemOptions;
    // Must use the base just sent, since the body holds only the offset: tile (47, 51) from (40,
    // 48) is (7, 3).
    const EncodedPacket item = ZoneUpdateEncoder::encodeSingle(coin, zoneX, zoneY);
    packets.emplace_back(item.type, item.body);
    return packets;
}

mrth::test::ServerPacket sampleNpcDeparture() {
    // One encoder is used for both steps: it first encodes the guard's arrival, whose bytes are
    // dropped, and then the removal as the update that follows.
    NpcInfoEncoder npcs;
    NpcAddition guard;
    guard.index = SampleNeighbourIds::NpcIndex;
    guard.typeId = SampleNeighbourIds::NpcType;
    (void)npcs.encode({}, {guard}, false);
    NpcMove gone;
    gone.kind = NpcMove::Kind::Remove;
    return {NpcInfoPacket, npcs.encode({{guard.index, gone}}, {}, false)};
}

}  // namespace mrth::tarnwick::test
