#pragma once
// Terrain ("m") and environment ("e") files of the maps archive (5), from a
// plain description: whole valid files, written as described. Fields are
// written as they stand, so tests can describe odd tiles too.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mrth::test {

struct TerrainTile {
    std::uint8_t flags = 0;            // 0: none written, else 1..32
    std::uint16_t underlay = 0;        // definition id + 1; 0 none
    std::uint16_t overlay = 0;         // definition id + 1; 0 none
    std::uint8_t overlayShape = 0;     // 0..11
    std::uint8_t overlayRotation = 0;  // 0..3
    // Explicit height byte (1 reads as 0); none: the height is generated.
    std::optional<std::uint8_t> height;
};

// The 4 x 64 x 64 tiles of a square.
struct TerrainSquare {
    static constexpr int Side = 64;
    std::vector<TerrainTile> tiles = std::vector<TerrainTile>(4 * Side * Side);

    TerrainTile& at(int plane, int x, int y) {
        return tiles[static_cast<std::size_t>((plane * Side + x) * Side + y)];
    }
    const TerrainTile& at(int plane, int x, int y) const {
        return tiles[static_cast<std::size_t>((plane * Side + x) * Side + y)];
    }
};

// The opcodes of one tile, ending it.
void AppendTerrainTile(std::vector<std::uint8_t>& out, const TerrainTile& tile);
[[nodiscard]] std::vector<std::uint8_t> EncodeTerrainSquare(const TerrainSquare& square);

struct EnvironmentRecord {
    std::array<std::uint8_t, 3> headerColour{};
    std::uint8_t headerValue = 0;
    bool uniform = true;  // the first run takes the header's colour and value
    std::array<std::uint8_t, 3> runColour{};
    std::uint8_t runValue = 0;
    std::uint32_t runLength = 16384;  // below 0x8000 in the short form
    bool longLength = false;          // the 32-bit form (bit 31 set on the wire)
    // Further runs: written, never read by the client.
    std::vector<std::uint8_t> rest;
};
[[nodiscard]] std::vector<std::uint8_t> EncodeEnvironment(const EnvironmentRecord& record);

// A square of random tiles from a seed: every field and both height forms,
// underlays 1..5 and overlays 1..3: the sample definitions' ids + 1, and
// underlay 5 past the sample table (no definition).
[[nodiscard]] TerrainSquare SampleTerrainSquare(std::uint64_t seed);

// The squares of the loading cache's maps archive, with their group names
// ("m50_50", "e50_50", ...).
struct MapSquareFile {
    std::string name;
    std::vector<std::uint8_t> data;
};
[[nodiscard]] std::vector<MapSquareFile> SampleMapSquareFiles();
// The squares the sample files cover, as (square x, square y).
[[nodiscard]] std::vector<std::pair<int, int>> SampleMapSquares();
// Their terrain, as the sample files hold it (the world map's sample is
// built from the same).
struct SampleSquareTerrain {
    int x = 0;
    int y = 0;
    TerrainSquare terrain;
};
[[nodiscard]] std::vector<SampleSquareTerrain> SampleTerrainSquares();

}  // namespace mrth::test
