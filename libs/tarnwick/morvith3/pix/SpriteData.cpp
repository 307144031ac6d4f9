/*
 * Holds the images of one sprite archive in a function-local static and converts them to sprites,
 * palette sprites or a font. decode fills that archive; a builder then copies or moves the pixels
 * out and clears it, so a second build needs a new decode. The sprite builders colour through a
 * separate opaque copy of the palette and leave the archive's own palette as it was read. Fonts
 * take the raw indices and no palette.
 */
#include "tarnwick/morvith3/pix/SpriteData.h"

#include <algorithm>
#include <utility>

#include "core/LogManager.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/pix/SpriteArchive.h"

namespace mrth::tarnwick {
namespace {

SpriteArchive& tables() {
    static SpriteArchive s_tables;
    return s_tables;
}

// Non-zero entries become opaque; the builders all start with it, so an
// indexed build after a plain one sees the same colours.
SharedArray<std::uint32_t> opaquePalette() {
    const std::vector<std::uint32_t>& palette = tables().palette;
    auto colours = SharedArray<std::uint32_t>::Make(palette.size());
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // Opacity is the top byte: 0x00102030 becomes 0xFF102030, while 0 stays 0 and so stays
        // see-through.
        colours[i] = palette[i] == 0 ? 0 : palette[i] | 0xFF000000u;
    }
    return colours;
}

std::shared_ptr<Sprite> buildSprite(const SpriteArchiveImage& image,
                                    const SharedArray<std::uint32_t>& palette) {
    auto sprite = std::make_shared<Sprite>(image.width, image.height);
    std::uint32_t* pixels = sprite->m_pixels.data();
    // Runs over the indices, not width times height, with no range check here. It relies on the
    // archive holding no more indices than the sprite has pixels, and none past the palette's end.
    for (std::size_t i = 0; i < image.indices.size(); ++i) pixels[i] = palette[image.indices[i]];
    sprite->m_xOffset = image.xOffset;
    sprite->m_yOffset = image.yOffset;
    sprite->m_fullWidth = tables().fullWidth;
    sprite->m_fullHeight = tables().fullHeight;
    return sprite;
}

std::shared_ptr<IndexedSprite> buildIndexedSprite(SpriteArchiveImage& image,
                                                  const SharedArray<std::uint32_t>& palette) {
    auto sprite = std::make_shared<IndexedSprite>();
    // Moved, not copied, which is why the image is taken as non-const. It has no usable pixels
    // afterwards, so the callers must clear the tables once they have built.
    sprite->m_indices = std::move(image.indices);
    sprite->m_palette = palette;
    sprite->m_width = image.width;
    sprite->m_height = image.height;
    sprite->m_xOffset = image.xOffset;
    sprite->m_yOffset = image.yOffset;
    sprite->m_fullWidth = tables().fullWidth;
    sprite->m_fullHeight = tables().fullHeight;
    return sprite;
}

}  // namespace

bool SpriteData::decode(std::span<const std::uint8_t> bytes) {
    // Starts as a real string because the log call prints it through %s.
    const char* why = "";
    if (ReadSpriteArchive(bytes, SpriteFlags::IndicesOnly, tables(), why)) return true;
    LogManager::Instance().Log(0, 3, __FILE__, __LINE__, "Sprite file of %zu bytes refused: %s",
                               bytes.size(), why);
    return false;
}

bool SpriteData::decode(const Buffer& file) {
    // A buffer without storage counts as zero bytes, so a null pointer is not paired with a
    // length.
    const std::size_t size =
        file.data() == nullptr ? 0 : static_cast<std::size_t>(file.readableEnd());
    return decode(std::span<const std::uint8_t>(file.data(), size));
}

std::shared_ptr<Sprite> SpriteData::firstSprite() {
    if (tables().images.empty()) return nullptr;
    std::shared_ptr<Sprite> sprite = buildSprite(tables().images.front(), opaquePalette());
    // Must come after the build, which reads the image, the palette and the full size from the
    // tables. The other images are dropped here too.
    clear();
    return sprite;
}

std::vector<std::shared_ptr<Sprite>> SpriteData::allSprites() {
    std::vector<std::shared_ptr<Sprite>> sprites;
    // Converted once, ahead of the loop, so the images do not each repeat the work. With empty
    // tables the loop does not run and the result is an empty vector.
    const SharedArray<std::uint32_t> palette = opaquePalette();
    sprites.reserve(tables().images.size());
    for (const SpriteArchiveImage& image : tables().images) {
        sprites.push_back(buildSprite(image, palette));
    }
    clear();
    return sprites;
}

std::shared_ptr<IndexedSprite> SpriteData::firstIndexedSprite() {
    if (tables().images.empty()) return nullptr;
    std::shared_ptr<IndexedSprite> sprite =
        buildIndexedSprite(tables().images.front(), opaquePalette());
    clear();
    return sprite;
}

std::vector<std::shared_ptr<IndexedSprite>> SpriteData::allIndexedSprites() {
    std::vector<std::shared_ptr<IndexedSprite>> sprites;
    const SharedArray<std::uint32_t> palette = opaquePalette();
    sprites.reserve(tables().images.size());
    for (SpriteArchiveImage& image : tables().images) {
        sprites.push_back(buildIndexedSprite(image, palette));
    }
    clear();
    return sprites;
}

std::shared_ptr<Font> SpriteData::makeFont(std::span<const std::uint8_t> metrics) {
    if (tables().images.empty()) return nullptr;
    auto glyphs = std::make_shared<FontGlyphs>();
    std::size_t pool = 0;
    // Images past FontGlyphs::Count are ignored.
    const std::size_t count = std::min(tables().images.size(), FontGlyphs::Count);
    for (std::size_t c = 0; c < count; ++c) pool += tables().images[c].indices.size();
    // Sized by the first pass so that the pool is allocated once.
    glyphs->pixels.reserve(pool);
    for (std::size_t c = 0; c < count; ++c) {
        const SpriteArchiveImage& image = tables().images[c];
        glyphs->widths[c] = image.width;
        glyphs->heights[c] = image.height;
        glyphs->xOffsets[c] = image.xOffset;
        glyphs->yOffsets[c] = image.yOffset;
        // Taken before the glyph's indices are appended, so it is the offset of its first one.
        // Glyphs of 6, 0 and 8 indices start at 0, 6 and 6 in a pool of 14.
        glyphs->starts[c] = glyphs->pixels.size();
        glyphs->pixels.insert(glyphs->pixels.end(), image.indices.begin(), image.indices.end());
    }
    // The glyphs own copies by now. Clearing comes before the metrics are judged, so refused
    // metrics use up the decoded images as well.
    clear();
    return Font::make(metrics, std::move(glyphs));
}

std::shared_ptr<Font> decodeFont(std::span<const std::uint8_t> spriteFile,
                                 std::span<const std::uint8_t> metrics) {
    if (!SpriteData::decode(spriteFile)) return nullptr;
    return SpriteData::makeFont(metrics);
}

void SpriteData::clear() {
    tables() = {};
}

std::size_t SpriteData::imageCount() {
    return tables().images.size();
}

}  // namespace mrth::tarnwick
