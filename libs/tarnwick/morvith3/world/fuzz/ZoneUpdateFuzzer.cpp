// Any bytes as zone-update packets. The first byte chooses: 0-10 the body of
// that sub-kind (a single-update packet), 11 a batch (73), 12 a zone base
// (58), 13 a zone clear (28), 14-16 the tile packets 21, 71 and 34. The body
// sits in a buffer of its exact size, so a read past it is caught; a read
// body must not claim more than it holds. The same body then goes to a
// client over a recording world, which applies it and runs its location
// changes and its projectile and spot-animation lists.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/ZoneUpdateReader.h"
#include "web/ErrorReporter.h"
#include "zoneupdates/RecordingWorld.h"

using mrth::tarnwick::Buffer;
using mrth::tarnwick::Client;
using mrth::tarnwick::ZoneUpdate;
using mrth::tarnwick::ZoneUpdateReader;

namespace {

constexpr std::array<std::int32_t, 3> TilePackets{21, 71, 34};

// One client for the whole run; its recorders' logs are emptied after each
// input, or a long run would keep every line.
struct ZoneFuzzWorld {
    mrth::ErrorReporter reporter;
    Client client{reporter};
    mrth::tarnwick::test::RecordingPlacement* placement = nullptr;
    mrth::tarnwick::test::RecordingWorldChanges* changes = nullptr;

    ZoneFuzzWorld() {
        client.setRegionBase(3200, 3200);
        client.setLocalPlayerIndex(1);
        auto player = client.createPlayer(1);
        player->m_pathX[0] = 12;
        player->m_pathY[0] = 20;
        auto madePlacement = std::make_unique<mrth::tarnwick::test::RecordingPlacement>();
        placement = madePlacement.get();
        client.setLocationPlacement(std::move(madePlacement));
        auto madeChanges = std::make_unique<mrth::tarnwick::test::RecordingWorldChanges>();
        changes = madeChanges.get();
        client.setWorldChangeServices(std::move(madeChanges));
    }
};

ZoneFuzzWorld& zoneFuzzWorld() {
    static ZoneFuzzWorld world;
    return world;
}

Buffer bodyOf(const std::uint8_t* data, std::size_t size) {
    Buffer body(size);
    if (size > 0) std::memcpy(body.data(), data, size);
    body.setPosition(0);
    return body;
}

void applyToClient(std::uint8_t selector, const std::uint8_t* data, std::size_t size) {
    ZoneFuzzWorld& world = zoneFuzzWorld();
    Client& client = world.client;
    std::int32_t type = 0;
    if (selector < ZoneUpdate::KindCount) {
        type = ZoneUpdate::SinglePackets[selector];
    } else if (selector == 11) {
        type = ZoneUpdate::BatchPacket;
    } else if (selector == 12) {
        type = ZoneUpdate::ZoneBasePacket;
    } else if (selector == 13) {
        type = ZoneUpdate::ZoneClearPacket;
    } else {
        type = TilePackets[static_cast<std::size_t>(selector - 14)];
    }
    const std::uint8_t base[] = {static_cast<std::uint8_t>(128 - 16),
                                 static_cast<std::uint8_t>(128 - 8)};
    Buffer zone = bodyOf(base, sizeof base);
    (void)client.handleServerPacket(ZoneUpdate::ZoneBasePacket, zone);
    Buffer body = bodyOf(data, size);
    (void)client.handleServerPacket(type, body);
    client.setCycleCount(client.cycleCount() + 1);
    client.updatePendingLocationChanges();
    client.updatePendingLocationChanges();
    client.updateProjectileList(1);
    client.updateSpotAnimationList(1);
    client.projectiles().clear();
    client.spotAnimations().clear();
    client.clearGroundItems();
    client.resetPendingLocationChanges();
    world.placement->log.clear();
    world.changes->triggers.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t selector = data[0] % 17;
    Buffer body = bodyOf(data + 1, size - 1);
    std::int32_t baseX = 0;
    std::int32_t baseY = 0;
    if (selector < ZoneUpdate::KindCount) {
        ZoneUpdate update;
        if (ZoneUpdateReader::readBody(selector, body, 8, 16, update)) {
            if (update.x < 8 || update.x > 15 || update.y < 16 || update.y > 23) std::abort();
        }
    } else if (selector == 11) {
        std::vector<ZoneUpdate> updates;
        if (ZoneUpdateReader::readBatch(body, baseX, baseY, updates) && body.remaining() != 0) {
            std::abort();
        }
    } else if (selector == 12) {
        (void)ZoneUpdateReader::readZoneBase(body, baseX, baseY);
    } else if (selector == 13) {
        (void)ZoneUpdateReader::readZoneClear(body, baseX, baseY);
    }
    if (body.position() > size - 1) std::abort();
    applyToClient(selector, data + 1, size - 1);
    return 0;
}
