/*
 * Builds a fixed sequence of zone updates, all around one 8 x 8 zone. The zone base comes first
 * because the single updates after it carry just an offset within the zone. Later entries build on
 * earlier ones, so the ground-item order matters: a stack has to be added before its quantity
 * changes or it is taken.
 */
#include "zoneupdates/ZoneSamples.h"

#include "zoneupdates/ZoneUpdateEncoder.h"

namespace mrth::tarnwick::test {

namespace {

mrth::test::ServerPacket asServerPacket(const EncodedPacket& packet) {
    return {packet.type, packet.body};
}

// The timers and the option mask are the same for each item. The tile must lie in the sample zone,
// 48 to 55 on both axes, because encoding keeps only three bits of each offset.
ZoneUpdate groundItem(std::int32_t kind, std::int32_t x, std::int32_t y, std::int32_t id,
                      std::int32_t quantity) {
    ZoneUpdate update;
    update.kind = kind;
    update.x = x;
    update.y = y;
    update.id = id;
    update.quantity = quantity;
    update.firstTimer = 100;
    update.secondTimer = 200;
    update.optionMask = 31;
    return update;
}

}  // namespace

std::vector<mrth::test::ServerPacket> zoneSampleSet() {
    using Ids = ZoneSampleIds;
    const std::int32_t zoneX = Ids::ZoneX;
    const std::int32_t zoneY = Ids::ZoneY;
    std::vector<mrth::test::ServerPacket> packets;
    packets.push_back(asServerPacket(ZoneUpdateEncoder::encodeZoneBase(zoneX, zoneY)));
    const auto single = [&](const ZoneUpdate& update) {
        packets.push_back(asServerPacket(ZoneUpdateEncoder::encodeSingle(update, zoneX, zoneY)));
    };
    // A pile of three ids, one stack growing and one taken again.
    single(groundItem(ZoneUpdate::GroundItemAdded, 50, 50, Ids::Coins, 1000));
    single(groundItem(ZoneUpdate::GroundItemAdded, 50, 50, Ids::Sword, 1));
    single(groundItem(ZoneUpdate::GroundItemAdded, 50, 50, Ids::Shield, 1));
    // The old quantity repeats the 1000 coins added above, so the update names the stack as it
    // stood before growing to 1500.
    ZoneUpdate more = groundItem(ZoneUpdate::GroundItemQuantity, 50, 50, Ids::Coins, 1500);
    more.oldQuantity = 1000;
    single(more);
    single(groundItem(ZoneUpdate::GroundItemAdded, 51, 52, Ids::Coins, 5));
    single(groundItem(ZoneUpdate::GroundItemRemoved, 51, 52, Ids::Coins, 5));

    // A location added and one removed, in one batch.
    ZoneUpdate added;
    added.kind = ZoneUpdate::LocationAdded;
    added.x = 52;
    added.y = 50;
    added.id = Ids::Location;
    // Shape 10 and rotation 1 travel in one byte as 10 * 4 + 1 = 41.
    added.shape = 10;
    added.rotation = 1;
    added.optionMask = 31;
    ZoneUpdate removed;
    removed.kind = ZoneUpdate::LocationRemoved;
    removed.x = 53;
    removed.y = 53;
    // The batch carries its own zone base, so it doesn't lean on the packet at the start of the
    // list.
    packets.push_back(
        asServerPacket(ZoneUpdateEncoder::encodeBatch(zoneX, zoneY, {added, removed})));

    // A long flight and a spot animation where it starts.
    mrth::test::serverpacket::ProjectileFields flight;
    flight.x = 50;
    flight.y = 50;
    flight.dx = 5;
    flight.dy = 2;
    flight.spotAnimation = Ids::SpotAnimation;
    flight.startHeight = 40;
    flight.endHeight = 40;
    flight.endDelay = 30000;
    flight.slope = 16;
    flight.startDistance = 64;
    // These two builders are given the tile itself and no zone base, unlike the single updates
    // above.
    packets.push_back(mrth::test::serverpacket::projectile(flight));
    packets.push_back(
        mrth::test::serverpacket::tileSpotAnimation(50, 50, Ids::SpotAnimation, 0, 0));
    return packets;
}

}  // namespace mrth::tarnwick::test
