#pragma once
// Decoding the terrain ("m" groups) and environment ("e" groups) files of
// the maps archive into the terrain grids, the flat fills of missing
// terrain, and the noise that gives heights the files leave open.
//
// A terrain file is checked whole before any grid changes: one that runs out
// before its last tile is refused (logged), and the square or zone gets the
// void fill instead. A refused environment file counts as absent.

#include <array>
#include <cstdint>
#include <span>

#include "tarnwick/morvith3/world/CollisionMap.h"

namespace mrth::tarnwick {

using CollisionMaps = std::array<CollisionMap, 4>;

// Plain bounded reads over a file; a read past the end gives 0 and marks
// the reader failed.
class TerrainReader {
public:
    explicit TerrainReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    std::int32_t u8() {
        if (m_position >= m_bytes.size()) return fail();
        return m_bytes[m_position++];
    }
    std::int32_t u16() {
        if (m_bytes.size() - m_position < 2) return fail();
        const std::int32_t value = (m_bytes[m_position] << 8) | m_bytes[m_position + 1];
        m_position += 2;
        return value;
    }
    std::int32_t s32() {
        if (m_bytes.size() - m_position < 4) return fail();
        const std::uint32_t value = (static_cast<std::uint32_t>(m_bytes[m_position]) << 24) |
                                    (static_cast<std::uint32_t>(m_bytes[m_position + 1]) << 16) |
                                    (static_cast<std::uint32_t>(m_bytes[m_position + 2]) << 8) |
                                    m_bytes[m_position + 3];
        m_position += 4;
        return static_cast<std::int32_t>(value);
    }
    std::int32_t peek() const { return m_position < m_bytes.size() ? m_bytes[m_position] : -1; }
    bool ok() const { return m_ok; }
    std::size_t position() const { return m_position; }

private:
    std::int32_t fail() {
        m_ok = false;
        m_position = m_bytes.size();
        return 0;
    }

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_position = 0;
    bool m_ok = true;
};

// One tile: applied when plane is 0..3 and x, y 0..103, else its opcodes are
// read and dropped. World x and y feed the generated height.
void decodeTile(TerrainReader& reader, std::int32_t plane, std::int32_t x, std::int32_t y,
                std::int32_t worldX, std::int32_t worldY, std::int32_t rotation);

// A whole terrain file at a square's region origin; false when refused
// (then filled as void).
bool decodeTerrainSquare(std::span<const std::uint8_t> file, std::int32_t localX,
                         std::int32_t localY, std::int32_t worldOriginX, std::int32_t worldOriginY,
                         CollisionMaps& maps);

// One 8 x 8 zone of a template square into an instanced region; false when
// refused (then filled as a void zone).
bool decodeZoneTerrain(std::span<const std::uint8_t> file, std::int32_t plane, std::int32_t localX,
                       std::int32_t localY, std::int32_t templatePlane, std::int32_t templateX,
                       std::int32_t templateY, std::int32_t rotation, std::int32_t worldOffsetX,
                       std::int32_t worldOffsetY, CollisionMaps& maps);

// Whether the file holds every tile of a square.
bool isWholeTerrainFile(std::span<const std::uint8_t> file);

void fillVoidArea(std::int32_t x0, std::int32_t y0, std::int32_t width, std::int32_t height);
void fillVoidZone(std::int32_t plane, std::int32_t x0, std::int32_t y0);

// The first run's colour and value to every tile of the square; false when
// refused (nothing written).
bool decodeEnvironment(std::span<const std::uint8_t> file, std::int32_t localX,
                       std::int32_t localY);

std::int32_t hashNoise(std::int32_t x, std::int32_t y);
std::int32_t smoothNoise(std::int32_t x, std::int32_t y);
std::int32_t cosineInterpolate(std::int32_t a, std::int32_t b, std::int32_t t, std::int32_t period);
std::int32_t interpolatedNoise(std::int32_t x, std::int32_t y, std::int32_t period);
// 10..60.
std::int32_t proceduralHeight(std::int32_t x, std::int32_t y);

}  // namespace mrth::tarnwick
