/*
 * Writes terrain squares and environment records as bytes, and makes the sample ones.
 * SampleTerrainSquare fills a square from a seed, SampleTerrainSquares does so for each sample
 * position, and SampleMapSquareFiles encodes the results under their names and adds two
 * environments. The sample data hangs on order: seeds are handed out along the list of squares,
 * and a random draw depends on those before it, so moving either changes the tiles that come out.
 */
#include "cachebuilder/TerrainRecord.h"

#include "cachebuilder/ByteWriter.h"
#include "cachebuilder/SeededRandom.h"

namespace mrth::test {

// A tile is a run of 16-bit codes whose value range tells the kind: 2..49 overlay, 50..81 flags,
// 82 and up underlay. Code 0 or 1 ends the tile, so the height has to be written last.
void AppendTerrainTile(std::vector<std::uint8_t>& out, const TerrainTile& tile) {
    auto u16 = [&out](std::uint32_t value) {
        out.push_back(static_cast<std::uint8_t>(value >> 8));
        out.push_back(static_cast<std::uint8_t>(value));
    };
    if (tile.overlay != 0) {
        // Shape 3 with rotation 2 gives 2 + 12 + 2 = 16; the largest, shape 11 with rotation 3,
        // gives 49, just below the flags codes. The overlay id follows as a value of its own.
        u16(2u + tile.overlayShape * 4u + (tile.overlayRotation & 3u));
        u16(tile.overlay);
    }
    if (tile.flags != 0) u16(49u + tile.flags);
    if (tile.underlay != 0) u16(81u + tile.underlay);
    // This tests whether a height is present, not its value, so an explicit height of 0 is still
    // written.
    if (tile.height) {
        u16(1);
        out.push_back(*tile.height);
    } else {
        u16(0);
    }
}

std::vector<std::uint8_t> EncodeTerrainSquare(const TerrainSquare& square) {
    std::vector<std::uint8_t> out;
    out.reserve(square.tiles.size() * 4);
    // No coordinates are written: a tile's place in the file is its only position, so the order
    // plane, x, y must hold.
    for (const TerrainTile& tile : square.tiles) AppendTerrainTile(out, tile);
    return out;
}

std::vector<std::uint8_t> EncodeEnvironment(const EnvironmentRecord& record) {
    ByteWriter writer;
    for (const std::uint8_t channel : record.headerColour) writer.u8(channel);
    writer.u8(record.headerValue);
    writer.u8(0);  // reserved
    writer.u8(record.uniform ? 1 : 0);
    if (!record.uniform) {
        for (const std::uint8_t channel : record.runColour) writer.u8(channel);
        writer.u8(record.runValue);
    }
    // Bit 31 marks the long form. The short form keeps 15 bits, so a length of 0x8000 or more
    // needs longLength set or it is cut.
    if (record.longLength) {
        writer.u32(record.runLength | 0x80000000u);
    } else {
        writer.u16(record.runLength & 0x7FFF);
    }
    writer.bytes(record.rest);
    return writer.take();
}

TerrainSquare SampleTerrainSquare(std::uint64_t seed) {
    SeededRandom random(seed);
    TerrainSquare square;
    for (int plane = 0; plane < 4; ++plane) {
        for (int x = 0; x < TerrainSquare::Side; ++x) {
            for (int y = 0; y < TerrainSquare::Side; ++y) {
                // A skipped tile keeps its defaults and makes no further draws. Plane 0 does not
                // draw for the skip at all, because the plane is tested first.
                TerrainTile& tile = square.at(plane, x, y);
                // Upper planes mostly empty, as in a real square.
                if (plane > 0 && random.below(4) != 0) continue;
                if (random.below(8) == 0)
                    tile.flags = static_cast<std::uint8_t>(random.between(1, 15));
                if (random.below(6) != 0)
                    tile.underlay = static_cast<std::uint16_t>(random.between(1, 5));
                if (random.below(4) == 0) {
                    tile.overlay = static_cast<std::uint16_t>(random.between(1, 3));
                    tile.overlayShape = static_cast<std::uint8_t>(random.below(12));
                    tile.overlayRotation = static_cast<std::uint8_t>(random.below(4));
                }
                if (random.below(3) == 0) tile.height = static_cast<std::uint8_t>(random.below(40));
            }
        }
    }
    return square;
}

std::vector<std::pair<int, int>> SampleMapSquares() {
    return {{50, 50}, {50, 51}, {51, 50}};
}

std::vector<SampleSquareTerrain> SampleTerrainSquares() {
    std::vector<SampleSquareTerrain> squares;
    // The squares get seeds 5050, 5051 and 5052 in list order.
    std::uint64_t seed = 5050;
    for (const auto& [x, y] : SampleMapSquares())
        squares.push_back({x, y, SampleTerrainSquare(seed++)});
    return squares;
}

std::vector<MapSquareFile> SampleMapSquareFiles() {
    std::vector<MapSquareFile> files;
    for (const SampleSquareTerrain& square : SampleTerrainSquares()) {
        const std::string suffix = std::to_string(square.x) + "_" + std::to_string(square.y);
        files.push_back({"m" + suffix, EncodeTerrainSquare(square.terrain)});
    }
    // Environments: uniform in the short form, coloured in the long form;
    // the third square has none.
    EnvironmentRecord uniform;
    uniform.headerColour = {200, 180, 140};
    uniform.headerValue = 3;
    files.push_back({"e50_50", EncodeEnvironment(uniform)});
    EnvironmentRecord coloured;
    coloured.headerColour = {10, 20, 30};
    coloured.uniform = false;
    coloured.runColour = {90, 120, 200};
    coloured.runValue = 7;
    // Too large for 15 bits, hence the long form; it is written as 0x800186A0.
    coloured.runLength = 100000;
    coloured.longLength = true;
    coloured.rest = {1, 0x10, 0x00};
    files.push_back({"e50_51", EncodeEnvironment(coloured)});
    return files;
}

}  // namespace mrth::test
