// Seeds of fuzz_gpu_textures (selectors in GpuTextureFuzzer.cpp): the
// sample texture records and damaged ones for the definition provider, the
// sample texture sprite files, a file that is not square and damaged ones
// for the pixel provider.
#include "cachebuilder/SpriteArchiveWriter.h"
#include "cachebuilder/TextureRecordWriter.h"
#include "fuzzseeds/SeedSet.h"

namespace mrth::test {

SeedSet GpuTextureSeeds() {
    constexpr std::uint8_t Definitions = 0;
    constexpr std::uint8_t Pixels = 1;
    SeedSet seeds;
    const std::vector<TextureRecord> records = SampleTextures();
    for (const TextureRecord& record : records) seeds.Add(Definitions, EncodeTextureRecord(record));
    for (const TextureRecordFault fault :
         {TextureRecordFault::NoLayers, TextureRecordFault::CutInSpriteIds,
          TextureRecordFault::CutInColours, TextureRecordFault::CutInScroll}) {
        seeds.Add(Definitions, EncodeTextureRecord(records.front(), fault));
    }
    for (const SpriteArchiveLayout& layout : SampleTextureSprites())
        seeds.Add(Pixels, EncodeSpriteArchive(layout));
    const SpriteArchiveLayout wide = TextureSpriteLayout(16, 8, {0x000000, 0x808080, 0x204060}, false);
    seeds.Add(Pixels, EncodeSpriteArchive(wide));
    for (const SpriteArchiveFault fault :
         {SpriteArchiveFault::PixelsBeyondData, SpriteArchiveFault::IndexAbovePalette}) {
        seeds.Add(Pixels, EncodeSpriteArchive(SampleTextureSprites().front(), fault));
    }
    return seeds;
}

}  // namespace mrth::test
