// Stand-ins for the zone updates, projectiles and animated locations until
// those parts land: each reads its fields, checks its tiles and drops the
// effect. Deleted when the real entry points arrive.
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/world/Client.h"

namespace mrth::tarnwick {
namespace {

// Body sizes of the zone-update kinds 0..10.
constexpr std::int32_t ZoneUpdateBytes[] = {5, 5, 14, 4, 7, 4, 11, 14, 16, 2, 6};

}  // namespace

bool Client::readZoneUpdate(std::int32_t kind, Buffer& body) {
    if (kind < 0 || kind >= static_cast<std::int32_t>(std::size(ZoneUpdateBytes))) return false;
    const auto bytes = static_cast<std::uint64_t>(ZoneUpdateBytes[kind]);
    if (body.remaining() < bytes) return false;
    body.setPosition(body.position() + bytes);
    return true;
}

void Client::clearZone(std::int32_t, std::int32_t) {}

bool Client::readTileSpotAnimation(Buffer& body) {
    (void)body.readUnsignedByte();
    (void)body.readUnsignedShortLE();
    (void)body.readUnsignedMedium();
    (void)body.readUnsignedShortLE();
    return !body.hasOverrun();
}

bool Client::readProjectile(Buffer& body) {
    (void)body.readUnsignedShortAdd128();
    (void)body.readUnsignedByteAdd128();
    (void)body.readUnsignedByte128Minus();
    (void)body.readUnsignedByteAdd128();
    (void)body.readUnsignedByte128Minus();
    (void)body.readUnsignedMedium();
    (void)body.readUnsignedShort();
    (void)body.readUnsignedByteNeg();
    (void)body.readUnsignedByte();
    (void)body.readMediumAlt();
    (void)body.readUnsignedShortLEAdd128();
    return !body.hasOverrun();
}

bool Client::readLocationAnimation(Buffer& body) {
    (void)body.readUnsignedShortLEAdd128();
    (void)body.readUnsignedByte();
    (void)body.readUnsignedMediumAlt();
    return !body.hasOverrun();
}

}  // namespace mrth::tarnwick
