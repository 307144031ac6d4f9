/*
 * Writes texture records as bytes, and makes the sample records together with the checkered
 * sprites they are painted from. The number of sprite ids sets the length of the other per-layer
 * lists, which follow one after another without lengths of their own. Faults that cut a record
 * return early with the bytes written so far. SampleTextures names its sprites by id, counted from
 * the first, so it depends on the order in which SampleTextureSprites lists them.
 */
#include "cachebuilder/TextureRecordWriter.h"

#include "cachebuilder/ByteWriter.h"

namespace mrth::test {

std::vector<std::uint8_t> EncodeTextureRecord(const TextureRecord& record,
                                              TextureRecordFault fault) {
    ByteWriter out;
    out.u16(record.averageColour);
    out.u8(record.opaque ? 1 : 0);
    // The other lists are fitted to this count: missing entries are written as 0 and extra ones
    // are dropped.
    const auto layers = static_cast<std::uint32_t>(record.spriteIds.size());
    if (fault == TextureRecordFault::NoLayers) {
        out.u8(0);
        return out.take();
    }
    // FiveLayers changes this byte alone; the lists below keep their real length.
    out.u8(fault == TextureRecordFault::FiveLayers ? 5 : layers);
    for (std::uint32_t i = 0; i < layers; ++i) {
        if (fault == TextureRecordFault::CutInSpriteIds && i + 1 == layers) {
            // Half of the last id is written: 300, or 0x012C, leaves just 0x01.
            out.u8(record.spriteIds[i] >> 8);
            return out.take();
        }
        out.u16(record.spriteIds[i]);
    }
    // The first layer has no blend or second value, so two layers give one of each. The blend
    // values of all layers come before the second values.
    if (layers > 1) {
        for (std::uint32_t i = 0; i + 1 < layers; ++i) {
            if (fault == TextureRecordFault::CutInBlendValues) return out.take();
            out.u8(i < record.blendValues.size() ? record.blendValues[i] : 0);
        }
        for (std::uint32_t i = 0; i + 1 < layers; ++i)
            out.u8(i < record.secondValues.size() ? record.secondValues[i] : 0);
    }
    for (std::uint32_t i = 0; i < layers; ++i) {
        const std::uint32_t colour = i < record.layerColours.size() ? record.layerColours[i] : 0;
        if (fault == TextureRecordFault::CutInColours && i + 1 == layers) {
            // The upper half of the last colour remains: 0x03C08040 ends as 0x03C0.
            out.u16(colour >> 16);
            return out.take();
        }
        out.u32(colour);
    }
    out.u8(record.scrollDirection);
    if (fault != TextureRecordFault::CutInScroll) out.u8(record.scrollSpeed);
    return out.take();
}

SpriteArchiveLayout TextureSpriteLayout(std::uint32_t width, std::uint32_t height,
                                        std::vector<std::uint32_t> palette, bool holes) {
    SpriteArchiveImageSpec image;
    image.width = width;
    image.height = height;
    image.indices.resize(static_cast<std::size_t>(width) * height);
    for (std::uint32_t r = 0; r < height; ++r) {
        for (std::uint32_t c = 0; c < width; ++c) {
            // Texel row 9, column 20 lies in square row 1, column 2; the sum 3 is odd, so it takes
            // entry 2.
            const std::uint32_t squareRow = r / 8, squareColumn = c / 8;
            std::uint8_t index = ((squareRow + squareColumn) & 1) != 0 ? 2 : 1;
            // Diagonal squares have an even sum, so holes replace entry 1 and leave entry 2 whole.
            // A 64 x 64 sprite loses 8 of its 64 squares.
            if (holes && squareRow == squareColumn) index = 0;
            image.indices[static_cast<std::size_t>(r) * width + c] = index;
        }
    }
    SpriteArchiveLayout layout;
    layout.fullWidth = width;
    layout.fullHeight = height;
    layout.palette = std::move(palette);
    layout.images.push_back(std::move(image));
    return layout;
}

std::vector<SpriteArchiveLayout> SampleTextureSprites() {
    // These become ids 300, 301 and 302 in this order.
    return {TextureSpriteLayout(128, 128, {0xE0E0E0, 0x404040}, false),
            TextureSpriteLayout(64, 64, {0xC03020, 0x2060C0}, true),
            TextureSpriteLayout(64, 64, {0x909090, 0xF0D040}, false)};
}

std::vector<TextureRecord> SampleTextures() {
    // Being constexpr lets first + 2, which is an int, stand in a braced list of 16-bit ids
    // without a narrowing error.
    constexpr std::uint16_t first = SampleTextureSpriteFirstId;
    TextureRecord plain{0x1234, false, {first}, {}, {}, {0}, 0, 0};
    TextureRecord tinted{0x2A50, false, {first + 2}, {}, {}, {0x03C08040}, 4, 2};
    TextureRecord holes{0x0840, true, {first + 1}, {}, {}, {0}, 0, 0};
    TextureRecord layered{0x4C60, false, {first + 1, first}, {1}, {7}, {0, 0x03FF0000}, 1, 1};
    return {plain, tinted, holes, layered};
}

}  // namespace mrth::test
