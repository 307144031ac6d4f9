/*
 * Writes placed locations as a delta-coded byte stream and builds sample input for it. The
 * locations are sorted first, because ids and positions are both stored as unsigned steps from the
 * one before. Two variable-length writers carry the steps: a plain one for positions and a summing
 * one for ids, whose steps can be larger. The sample functions fill one region square at a time
 * from a seeded generator, so a square gives the same bytes on each run.
 */
#include "cachebuilder/LocationRecord.h"

#include <algorithm>

#include "cachebuilder/SampleRegion.h"
#include "cachebuilder/SeededRandom.h"

namespace mrth::test {
namespace {

// Values run from 0 to 0x7FFF. The top bit of the first byte tells a reader the length: 100 is the
// byte 0x64, while 300 becomes 0x812C, high byte first.
void AppendUnsignedSmart(std::vector<std::uint8_t>& out, std::int32_t value) {
    if (value < 128) {
        out.push_back(static_cast<std::uint8_t>(value));
        return;
    }
    const std::int32_t word = value + 0x8000;
    out.push_back(static_cast<std::uint8_t>(word >> 8));
    out.push_back(static_cast<std::uint8_t>(word));
}

// A part of 0x7FFF means that more follows, so the last part must be smaller. 40000 is written as
// 32767 then 7233, and exactly 32767 as 32767 then 0.
void AppendSummedSmart(std::vector<std::uint8_t>& out, std::int64_t value) {
    while (value >= 0x7FFF) {
        AppendUnsignedSmart(out, 0x7FFF);
        value -= 0x7FFF;
    }
    AppendUnsignedSmart(out, static_cast<std::int32_t>(value));
}

// Definitions of the sample config whose models the sample cache holds, with
// the shapes their models answer: (id, shape).
struct SampleKind {
    std::int32_t id;
    std::int32_t shape;
};
constexpr SampleKind SampleKinds[] = {
    {0, 0},  {0, 2},  {1, 4},  {1, 5},  {1, 6},  {1, 7},   {1, 8}, {2, 10},
    {3, 10}, {3, 11}, {4, 22}, {5, 10}, {8, 10}, {12, 10}, {3, 9}, {2, 12},
};

}  // namespace

std::vector<std::uint8_t> EncodeLocationFile(std::vector<PlacedLocation> locations) {
    std::sort(locations.begin(), locations.end(), [](const auto& a, const auto& b) {
        return a.id != b.id ? a.id < b.id : a.position() < b.position();
    });
    std::vector<std::uint8_t> out;
    // Starting at -1 makes the step to id 0 a 1, which leaves 0 free to end the file.
    std::int64_t id = -1;
    for (std::size_t i = 0; i < locations.size();) {
        AppendSummedSmart(out, locations[i].id - id);
        id = locations[i].id;
        std::int32_t position = 0;
        for (; i < locations.size() && locations[i].id == id; ++i) {
            // The added 1 keeps 0 free as the end of this id's list; two locations on one position
            // give a step of 1.
            AppendUnsignedSmart(out, locations[i].position() - position + 1);
            position = locations[i].position();
            // Shape sits above the two rotation bits: shape 10 with rotation 3 gives 43.
            out.push_back(
                static_cast<std::uint8_t>(locations[i].shape << 2 | (locations[i].rotation & 3)));
        }
        AppendUnsignedSmart(out, 0);
    }
    AppendSummedSmart(out, 0);
    return out;
}

std::vector<PlacedLocation> SampleRegionLocations(std::int32_t squareX, std::int32_t squareY) {
    SeededRandom random(static_cast<std::uint64_t>(squareX * 1000 + squareY));
    std::vector<PlacedLocation> out;
    // One of each kind on a grid, every fourth tile, inside the region's
    // edge for every square of the sample region.
    std::int32_t slot = 0;
    // 16 kinds with 3 copies fill 48 slots, ten to a row, so x runs from 18 to 54 and y from 18 to
    // 34. Plane is drawn before rotation; swapping the draws would change the sample bytes.
    for (const SampleKind& kind : SampleKinds) {
        for (std::int32_t copy = 0; copy < 3; ++copy, ++slot) {
            PlacedLocation location;
            location.id = kind.id;
            location.plane = static_cast<std::int32_t>(random.below(2));
            location.x = 18 + (slot % 10) * 4;
            location.y = 18 + (slot / 10) * 4;
            location.shape = kind.shape;
            location.rotation = static_cast<std::int32_t>(random.below(4));
            out.push_back(location);
        }
    }
    return out;
}

std::vector<RegionGroupFile> SampleRegionLocationFiles() {
    std::vector<RegionGroupFile> files;
    for (const SampleRegionSquare& square : SampleRegionSquares) {
        files.push_back({"l" + std::to_string(square.x) + "_" + std::to_string(square.y),
                         EncodeLocationFile(SampleRegionLocations(square.x, square.y)), true});
    }
    return files;
}

}  // namespace mrth::test
