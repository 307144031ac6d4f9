#pragma once
// Texture records of the texture archive (group 0, one file per texture),
// whole and valid or with one field written wrong on request, and the
// square palette sprites they are painted from.

#include <cstdint>
#include <vector>

#include "cachebuilder/SpriteArchiveWriter.h"

namespace mrth::test {

struct TextureRecord {
    std::uint16_t averageColour = 0;
    bool opaque = false;
    std::vector<std::uint16_t> spriteIds;     // 1..4 layers
    std::vector<std::uint8_t> blendValues;    // layers 1..n-1
    std::vector<std::uint8_t> secondValues;   // layers 1..n-1
    std::vector<std::uint32_t> layerColours;  // one per layer; 0x03RRGGBB tints
    std::uint8_t scrollDirection = 0;
    std::uint8_t scrollSpeed = 0;
};

enum class TextureRecordFault {
    None,
    NoLayers,          // the layer count says 0
    FiveLayers,        // the layer count says 5
    CutInSpriteIds,    // the record ends inside the sprite ids
    CutInBlendValues,  // ... inside the blend values (needs 2+ layers)
    CutInColours,      // ... inside the layer colours
    CutInScroll,       // ... before the scroll speed
};

[[nodiscard]] std::vector<std::uint8_t> EncodeTextureRecord(
    const TextureRecord& record, TextureRecordFault fault = TextureRecordFault::None);

// A full-size square sprite file of one image: size x size (or width x
// height when given) squares of 8 texels in palette entries 1 and 2, with
// texel index 0 (transparent) on the diagonal squares when holes is set.
[[nodiscard]] SpriteArchiveLayout TextureSpriteLayout(std::uint32_t width, std::uint32_t height,
                                                      std::vector<std::uint32_t> palette,
                                                      bool holes);

// The sample textures: sprite files for flat ids SampleTextureSpriteFirstId
// on (a grey 128 checker, a coloured 64 checker with holes, a grey 64
// checker) and four records over them: plain, tinted and scrolling,
// opaque with holes, and two layers of which only the first is painted
// (the second's blend value is not the base one).
inline constexpr std::uint16_t SampleTextureSpriteFirstId = 300;
[[nodiscard]] std::vector<SpriteArchiveLayout> SampleTextureSprites();
[[nodiscard]] std::vector<TextureRecord> SampleTextures();

}  // namespace mrth::test
