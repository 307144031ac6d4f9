#include "gameserver/RegionPacketEncoder.h"

#include "cachebuilder/SampleRegion.h"
#include "entityupdates/BitWriter.h"
#include "entityupdates/PlayerInfoEncoder.h"

namespace mrth::test {
namespace {

void AppendShort(std::vector<std::uint8_t>& out, std::int32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// Little-endian, low byte + 128.
void AppendShortLEAdd128(std::vector<std::uint8_t>& out, std::int32_t value) {
    out.push_back(static_cast<std::uint8_t>(value + 128));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Big-endian, low byte + 128.
void AppendShortAdd128(std::vector<std::uint8_t>& out, std::int32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value + 128));
}

void AppendKeys(std::vector<std::uint8_t>& out, const std::vector<RegionKey>& keys) {
    for (const RegionKey& key : keys) {
        for (const std::uint32_t word : key) {
            for (int shift = 24; shift >= 0; shift -= 8) {
                out.push_back(static_cast<std::uint8_t>(word >> shift));
            }
        }
    }
}

}  // namespace

std::vector<std::uint8_t> EncodeNormalRegion(std::int32_t centreZoneX, std::int32_t centreZoneY,
                                             const std::vector<RegionKey>& keys) {
    std::vector<std::uint8_t> out;
    AppendShortLEAdd128(out, centreZoneX);
    AppendShortAdd128(out, centreZoneY);
    AppendShort(out, static_cast<std::int32_t>(keys.size()));
    AppendKeys(out, keys);
    return out;
}

std::vector<std::uint8_t> EncodeInstancedRegion(std::int32_t centreZoneX, bool reload,
                                                std::int32_t centreZoneY, const ZoneTable& zones,
                                                const std::vector<RegionKey>& keys) {
    std::vector<std::uint8_t> out;
    AppendShortLEAdd128(out, centreZoneX);
    out.push_back(reload ? 255 : 0);
    AppendShortAdd128(out, centreZoneY);
    AppendShort(out, static_cast<std::int32_t>(keys.size()));
    tarnwick::test::BitWriter bits;
    for (const auto& plane : zones) {
        for (const auto& column : plane) {
            for (const auto& zone : column) {
                bits.writeBits(1, zone ? 1 : 0);
                if (!zone) continue;
                const auto value = static_cast<std::uint32_t>(
                    (zone->plane & 3) << 24 | (zone->zoneX & 0x3FF) << 14 |
                    (zone->zoneY & 0x7FF) << 3 | (zone->rotation & 3) << 1);
                bits.writeBits(26, value);
            }
        }
    }
    bits.align();
    out.insert(out.end(), bits.bytes().begin(), bits.bytes().end());
    AppendKeys(out, keys);
    return out;
}

std::vector<std::uint8_t> EncodeSampleRegion() {
    std::vector<RegionKey> keys;
    for (const SampleRegionSquare& square : SampleRegionSquares) keys.push_back(square.key);
    return EncodeNormalRegion(SampleRegionCentreZoneX, SampleRegionCentreZoneY, keys);
}

std::vector<std::uint8_t> EncodeSampleLoginStream(std::int32_t localIndex) {
    tarnwick::test::PlayerInfoEncoder players;
    std::array<std::uint32_t, tarnwick::test::PlayerInfoEncoder::MaxPlayers> regions{};
    std::vector<std::uint8_t> out =
        players.encodeInit(localIndex, 0, SampleRegionBaseX + 52, SampleRegionBaseY + 52, regions);
    const std::vector<std::uint8_t> region = EncodeSampleRegion();
    out.insert(out.end(), region.begin(), region.end());
    return out;
}

}  // namespace mrth::test
