// Seeds of fuzz_sprite_archive (selectors in SpriteArchiveFuzzer.cpp):
// palette files in row and column order, with alpha bytes and an unknown
// flags byte, several images, each damaged field, and true-colour files,
// each through every path; and the sample world's sprite files.
#include "cachebuilder/SpriteArchiveWriter.h"
#include "fuzzseeds/SampleWorldSeeds.h"
#include "fuzzseeds/SeedSet.h"

namespace mrth::test {

SeedSet SpriteArchiveSeeds() {
    std::vector<std::vector<std::uint8_t>> files;
    SpriteArchiveLayout rows = SampleSpriteArchive(3, 2, 0);
    SpriteArchiveLayout columns = SampleSpriteArchive(2, 3, 1);
    files.push_back(EncodeSpriteArchive(rows));
    files.push_back(EncodeSpriteArchive(columns));
    SpriteArchiveLayout alpha = rows;
    alpha.images[0].alpha = {0xFF, 0x80, 0x00, 0xFF, 0x10, 0xFF};
    files.push_back(EncodeSpriteArchive(alpha));
    SpriteArchiveLayout several = rows;
    several.images.push_back(columns.images[0]);
    several.images.push_back(alpha.images[0]);
    files.push_back(EncodeSpriteArchive(several));
    for (const SpriteArchiveFault fault :
         {SpriteArchiveFault::TooManyImages, SpriteArchiveFault::DirectoryBeforeStart,
          SpriteArchiveFault::PaletteBeforeStart, SpriteArchiveFault::PixelsBeyondData,
          SpriteArchiveFault::OffsetBeyondFullWidth, SpriteArchiveFault::IndexAbovePalette,
          SpriteArchiveFault::TrueColourFlag}) {
        files.push_back(EncodeSpriteArchive(rows, fault));
    }
    const std::vector<TrueColourImageSpec> pictures{
        {{0x102030, 0x000000, 0xFFFFFF, 0x808080}, {0xFF, 0x00, 0x80, 0x40}},
        {{0x010203, 0x040506, 0x070809, 0x0A0B0C}, {0x01, 0x02, 0x03, 0x04}}};
    files.push_back(EncodeTrueColourSpriteArchive(2, 2, false, pictures));
    files.push_back(EncodeTrueColourSpriteArchive(2, 2, true, pictures));
    files.push_back(EncodeTrueColourSpriteArchive(2, 2, true, pictures, 1));

    SeedSet seeds;
    for (std::uint8_t path = 0; path < 6; ++path) {
        for (const auto& file : files) seeds.Add(path, file);
    }
    AddSampleWorldSprites(seeds);
    return seeds;
}

}  // namespace mrth::test
