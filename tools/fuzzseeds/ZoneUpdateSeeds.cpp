// Seeds of fuzz_zone_updates (layout in its source): every single update,
// a batch of all eleven, the zone base, the zone clear and the tile packets
// 21, 71 and 34, from the server-side encoders.
#include "fuzzseeds/SeedSet.h"
#include "gameserver/ServerPacketEncoder.h"
#include "zoneupdates/ZoneUpdateEncoder.h"

namespace mrth::test {

SeedSet ZoneUpdateSeeds() {
    using tarnwick::ZoneUpdate;
    using tarnwick::test::ZoneUpdateEncoder;
    SeedSet seeds;
    std::vector<ZoneUpdate> updates;
    for (std::int32_t kind = 0; kind < ZoneUpdate::KindCount; ++kind) {
        ZoneUpdate update;
        update.kind = kind;
        update.x = 8 + kind % 8;
        update.y = 16 + 7 - kind % 8;
        update.id = 100 + kind;
        update.shape = 10;
        update.rotation = kind & 3;
        update.quantity = 1000;
        update.target = -3;
        update.dx = 2;
        update.dy = -2;
        update.loopCount = 1;
        update.radius = 4;
        updates.push_back(update);
        seeds.Add(static_cast<std::uint8_t>(kind), ZoneUpdateEncoder::encodeBody(update, 8, 16));
    }
    seeds.Add(11, ZoneUpdateEncoder::encodeBatch(8, 16, updates).body);
    seeds.Add(12, ZoneUpdateEncoder::encodeZoneBase(96, 40).body);
    seeds.Add(13, ZoneUpdateEncoder::encodeZoneClear(200, 96).body);
    seeds.Add(14, serverpacket::tileSpotAnimation(20, 30, 90, 10, 5).second);
    serverpacket::ProjectileFields projectile;
    projectile.x = 40;
    projectile.y = 41;
    projectile.dx = 3;
    projectile.dy = -4;
    projectile.spotAnimation = 91;
    projectile.endDelay = 30;
    projectile.target = -2;
    seeds.Add(15, serverpacket::projectile(projectile).second);
    seeds.Add(16, serverpacket::locationAnimation(50, 60, 2, 1, 700).second);
    return seeds;
}

}  // namespace mrth::test
