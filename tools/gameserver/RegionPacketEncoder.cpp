/*
 * Builds the bodies of the region packets and the sample streams around a login. Both region
 * encoders write the centre zone and the key count, and end with the keys; the instanced one puts
 * a bit-packed zone table before them. The sample functions feed the normal one with the sample
 * region and a PlayerInfoEncoder with the local player. That encoder holds state, so a sample
 * update fits only a client that has just had the login stream for the same localIndex.
 */
#include "gameserver/RegionPacketEncoder.h"

#include "cachebuilder/SampleRegion.h"
#include "entityupdates/BitWriter.h"
#include "entityupdates/PlayerInfoEncoder.h"

namespace mrth::test {
namespace {

// The players' picture the sample login stream starts: the local player at
// the centre of the sample region, nobody else.
std::vector<std::uint8_t> SampleLoginPlayers(tarnwick::test::PlayerInfoEncoder& players,
                                             std::int32_t localIndex) {
    std::array<std::uint32_t, tarnwick::test::PlayerInfoEncoder::MaxPlayers> regions{};
    return players.encodeInit(localIndex, 0, SampleRegionBaseX + 52, SampleRegionBaseY + 52,
                              regions);
}

void AppendShort(std::vector<std::uint8_t>& out, std::int32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// Little-endian, low byte + 128.
void AppendShortLEAdd128(std::vector<std::uint8_t>& out, std::int32_t value) {
    // The carry from adding 128 is dropped and does not reach the high byte, which comes from the
    // plain value: 402 (0x0192) is sent as 0x12, 0x01.
    out.push_back(static_cast<std::uint8_t>(value + 128));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Big-endian, low byte + 128.
void AppendShortAdd128(std::vector<std::uint8_t>& out, std::int32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value + 128));
}

// Writes 16 bytes a key, each word high byte first. No count is written here, so callers put it
// ahead.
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

// The body is 6 bytes plus 16 for each key, so four keys give 70.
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
                // An empty zone costs a single 0 bit and a filled one 27 bits, so a table with
                // nothing in it takes 4 * 13 * 13 = 676 bits.
                bits.writeBits(1, zone ? 1 : 0);
                if (!zone) continue;
                // Plane goes in bits 24-25, zoneX in 14-23, zoneY in 3-13, rotation in 1-2, and
                // bit 0 stays clear; the masks cut off larger values. Plane 1, zoneX 400, zoneY
                // 402 and rotation 2 give 23334036.
                const auto value = static_cast<std::uint32_t>(
                    (zone->plane & 3) << 24 | (zone->zoneX & 0x3FF) << 14 |
                    (zone->zoneY & 0x7FF) << 3 | (zone->rotation & 3) << 1);
                bits.writeBits(26, value);
            }
        }
    }
    // Brings the bits to a byte boundary, since the keys that follow are whole bytes.
    bits.align();
    out.insert(out.end(), bits.bytes().begin(), bits.bytes().end());
    AppendKeys(out, keys);
    return out;
}

std::vector<RegionKey> SampleRegionKeys(bool damaged) {
    std::vector<RegionKey> keys;
    for (const SampleRegionSquare& square : SampleRegionSquares) {
        RegionKey key = square.key;
        // Flips bit 16 of the second word in the local copy; the sample table and the number of
        // keys stay as they are.
        if (damaged) key[1] ^= 0x00010000u;
        keys.push_back(key);
    }
    return keys;
}

std::vector<std::uint8_t> EncodeSampleRegion(bool damagedKeys) {
    return EncodeNormalRegion(SampleRegionCentreZoneX, SampleRegionCentreZoneY,
                              SampleRegionKeys(damagedKeys));
}

std::vector<std::uint8_t> EncodeSampleLoginStream(std::int32_t localIndex, bool damagedKeys) {
    tarnwick::test::PlayerInfoEncoder players;
    std::vector<std::uint8_t> out = SampleLoginPlayers(players, localIndex);
    const std::vector<std::uint8_t> region = EncodeSampleRegion(damagedKeys);
    out.insert(out.end(), region.begin(), region.end());
    return out;
}

// Runs the init only for its effect on the encoder and drops the bytes.
tarnwick::test::PlayerInfoEncoder SampleLoginPlayerEncoder(std::int32_t localIndex) {
    tarnwick::test::PlayerInfoEncoder players;
    (void)SampleLoginPlayers(players, localIndex);
    return players;
}

std::vector<std::uint8_t> EncodeSampleAppearanceUpdate(std::int32_t localIndex,
                                                       const std::string& name) {
    tarnwick::test::AppearanceRecord appearance;
    // Identity kits are sent as 0x100 + kit id.
    appearance.slots[4] = 0x100 + 1;
    appearance.slots[8] = 0x100 + 0;
    appearance.name = name;
    tarnwick::test::PlayerBlocks blocks;
    blocks.appearance = appearance;
    return EncodeSampleLocalPlayerUpdate(localIndex, blocks);
}

// Each call encodes against a fresh login picture, so two updates made here do not build on each
// other.
std::vector<std::uint8_t> EncodeSampleLocalPlayerUpdate(
    std::int32_t localIndex, const tarnwick::test::PlayerBlocks& blocks) {
    tarnwick::test::PlayerInfoEncoder players = SampleLoginPlayerEncoder(localIndex);
    tarnwick::test::PlayerRecord record;
    record.kind = tarnwick::test::PlayerRecord::Kind::Stay;
    record.update = true;
    record.blocks = blocks;
    return players.encode({{localIndex, record}});
}

}  // namespace mrth::test
