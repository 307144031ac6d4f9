#pragma once
// Whole region packets as the game server sends them: 0 (a normal region by
// its centre zone) and 1 (an instanced region from a zone table), with one
// key per map square, and the login's first stream (the local player, then
// a normal region).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "entityupdates/PlayerInfoEncoder.h"

namespace mrth::test {

using RegionKey = std::array<std::uint32_t, 4>;

// One entry of an instanced region's zone table.
struct TemplateZone {
    std::int32_t plane = 0;  // 0..3
    std::int32_t zoneX = 0;  // 10 bits; 800 and above: inside the instance area
    std::int32_t zoneY = 0;  // 11 bits
    std::int32_t rotation = 0;
};
using ZoneTable = std::array<std::array<std::array<std::optional<TemplateZone>, 13>, 13>, 4>;

[[nodiscard]] std::vector<std::uint8_t> EncodeNormalRegion(std::int32_t centreZoneX,
                                                           std::int32_t centreZoneY,
                                                           const std::vector<RegionKey>& keys);
[[nodiscard]] std::vector<std::uint8_t> EncodeInstancedRegion(std::int32_t centreZoneX, bool reload,
                                                              std::int32_t centreZoneY,
                                                              const ZoneTable& zones,
                                                              const std::vector<RegionKey>& keys);

// The keys of the sample region's squares in packet order; damaged: each
// with one bit changed, as a damaged region packet would carry them.
[[nodiscard]] std::vector<RegionKey> SampleRegionKeys(bool damaged = false);
// The sample region of the loading cache with its keys.
[[nodiscard]] std::vector<std::uint8_t> EncodeSampleRegion(bool damagedKeys = false);
// The first stream after a login: the local player at the centre of the
// sample region, then the sample region.
[[nodiscard]] std::vector<std::uint8_t> EncodeSampleLoginStream(std::int32_t localIndex,
                                                                bool damagedKeys = false);
// The server's picture of the players right after that stream, for the
// packets 36 that follow it.
[[nodiscard]] tarnwick::test::PlayerInfoEncoder SampleLoginPlayerEncoder(std::int32_t localIndex);
// Packet 36 right after that stream: the local player's appearance (two of
// the sample identity kits, the name given).
[[nodiscard]] std::vector<std::uint8_t> EncodeSampleAppearanceUpdate(std::int32_t localIndex,
                                                                     const std::string& name);
// Packet 36 right after that stream: the local player stays, with the
// update blocks given.
[[nodiscard]] std::vector<std::uint8_t> EncodeSampleLocalPlayerUpdate(
    std::int32_t localIndex, const tarnwick::test::PlayerBlocks& blocks);

}  // namespace mrth::test
