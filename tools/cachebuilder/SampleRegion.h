#pragma once
// The sample world's first region: its centre zone, its four map squares in
// the order a region packet lists them, and each square's location key.
// Shared by the cache builder (which enciphers the location groups) and the
// fake game server (which sends the keys). Header only.

#include <array>
#include <cstdint>

namespace mrth::test {

inline constexpr std::int32_t SampleRegionCentreZoneX = 408;
inline constexpr std::int32_t SampleRegionCentreZoneY = 408;
inline constexpr std::int32_t SampleRegionBaseX = SampleRegionCentreZoneX * 8 - 48;
inline constexpr std::int32_t SampleRegionBaseY = SampleRegionCentreZoneY * 8 - 48;

struct SampleRegionSquare {
    std::int32_t x;
    std::int32_t y;
    std::array<std::uint32_t, 4> key;
};

inline constexpr std::array<SampleRegionSquare, 4> SampleRegionSquares{{
    {50, 50, {0x10203040u, 0x50607080u, 0x90A0B0C0u, 0xD0E0F001u}},
    {50, 51, {0x0F1E2D3Cu, 0x4B5A6978u, 0x8796A5B4u, 0xC3D2E1F0u}},
    {51, 50, {0x13579BDFu, 0x2468ACE0u, 0x11223344u, 0x55667788u}},
    {51, 51, {0x99AABBCCu, 0xDDEEFF00u, 0x01234567u, 0x89ABCDEFu}},
}};

}  // namespace mrth::test
