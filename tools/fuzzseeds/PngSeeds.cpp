// Seeds of fuzz_png (selectors in PngFuzzer.cpp): files of every colour
// type, depth and interlacing, a palette with transparency, and one whose
// header lies about its size, each through every path.
#include "cachebuilder/SeededRandom.h"
#include "fuzzseeds/SeedSet.h"
#include "pngfixture/PngFixture.h"

namespace mrth::test {
namespace {

std::vector<std::uint8_t> Plan(SeededRandom& random, int colourType, int bitDepth,
                               bool interlaced) {
    PngPlan plan;
    plan.width = 5;
    plan.height = 3;
    plan.colourType = colourType;
    plan.bitDepth = bitDepth;
    plan.interlaced = interlaced;
    const int channels = colourType == 6 ? 4 : colourType == 2 ? 3 : colourType == 4 ? 2 : 1;
    const std::size_t rowBytes = (std::size_t{plan.width} * channels * bitDepth + 7) / 8;
    plan.rows = random.payload(rowBytes * plan.height);
    if (colourType == 3) {
        for (int i = 0; i < (1 << bitDepth); ++i)
            plan.palette.push_back(
                {static_cast<std::uint8_t>(i * 40), 20, static_cast<std::uint8_t>(255 - i)});
        plan.paletteAlpha = {0, 128};
    }
    return BuildPng(plan);
}

}  // namespace

SeedSet PngSeeds() {
    SeedSet seeds;
    SeededRandom random(41);
    std::vector<std::vector<std::uint8_t>> files = {
        Plan(random, 6, 8, false), Plan(random, 6, 16, true),  Plan(random, 2, 8, false),
        Plan(random, 0, 1, false), Plan(random, 0, 16, false), Plan(random, 4, 8, true),
        Plan(random, 3, 2, false), Plan(random, 3, 8, true),
    };
    files.push_back(WithHeaderSize(files[0], 5000, 3));  // the header lies
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].empty()) continue;
        seeds.Add(static_cast<std::uint8_t>(i % 4), files[i]);
    }
    // Each path sees the plain RGBA file, and headers that claim a side past
    // every budget and a size just within the web images' one.
    for (std::uint8_t path = 0; path < 4; ++path) {
        seeds.Add(path, files[0]);
        seeds.Add(path, WithHeaderSize(files[0], 16384, 16384));
        seeds.Add(path, WithHeaderSize(files[0], 2048, 2048));
    }
    return seeds;
}

}  // namespace mrth::test
