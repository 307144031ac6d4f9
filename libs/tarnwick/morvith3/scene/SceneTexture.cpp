/*
 * Turns a texture record into a square pixel array and keeps that array scrolling. decode fills
 * the layer lists, build paints from them and animate moves what build painted, so they are needed
 * in that order. decode and build gather their results in locals and store the lists or pixels
 * last, so a failure leaves the earlier ones in place. animate writes the moved picture into a
 * scratch array common to the textures, swaps it with the texture's own, and does so only after
 * markShiftPending has been called.
 */
#include "tarnwick/morvith3/scene/SceneTexture.h"

#include <array>

#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/config/SpriteArchiveLoaders.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"

namespace mrth::tarnwick {
namespace {

// A layer colour with this value in its top byte tints the grey palette entries; with another top
// byte the palette keeps its colours.
constexpr std::int32_t TintMarker = 3;
// Keeps scroll offsets in 0..127, also when they go negative: (1 - 2) & 127 is 127.
constexpr std::int32_t OffsetMask = 127;

// Shared by every texture's scroll; grows to the pixel count scrolled.
SharedArray<std::uint32_t>& ScrollScratch() {
    static SharedArray<std::uint32_t> scratch;
    return scratch;
}

// Scales each channel of colour by the grey level over 256, red and blue in one multiplication.
// Grey 0x80 with colour 0x03FF8040 gives 0xFF7F4020; the top byte of colour is dropped and the
// result is opaque.
std::uint32_t TintGrey(std::uint32_t entry, std::uint32_t colour) {
    const std::uint32_t v = entry & 0xFF;
    return 0xFF000000u | (((v * (colour & 0xFF00FFu)) >> 8) & 0xFF00FFu) |
           ((v * ((colour >> 8) & 0xFF)) & 0xFF00u);
}

bool IsGrey(std::uint32_t entry) {
    const std::uint32_t red = (entry >> 16) & 0xFF;
    const std::uint32_t green = (entry >> 8) & 0xFF;
    return red == green && green == (entry & 0xFF);
}

}  // namespace

void SceneTexture::decode(Buffer& buffer, ErrorStatus& status) {
    m_averageColour = buffer.readUnsignedShort();
    m_opaque = buffer.readUnsignedByte() == 1;
    const std::int32_t layers = buffer.readUnsignedByte();
    if (buffer.hasOverrun()) {
        status.Fail("Texture record cut short");
        return;
    }
    if (layers < 1 || layers > MaxLayers) {
        status.Fail("Invalid number of texture layers: %i", layers);
        return;
    }
    // Layer 0 has neither a blend value nor a second value, so those two lists are one shorter
    // than the others and their entry i belongs to layer i + 1.
    std::vector<std::int32_t> spriteIds, blendValues, secondValues, colours;
    for (std::int32_t i = 0; i < layers; ++i) spriteIds.push_back(buffer.readUnsignedShort());
    if (layers > 1) {
        for (std::int32_t i = 1; i < layers; ++i) blendValues.push_back(buffer.readUnsignedByte());
        for (std::int32_t i = 1; i < layers; ++i) secondValues.push_back(buffer.readUnsignedByte());
    }
    for (std::int32_t i = 0; i < layers; ++i) colours.push_back(buffer.readInt());
    const std::int32_t direction = buffer.readUnsignedByte();
    const std::int32_t speed = buffer.readUnsignedByte();
    if (buffer.hasOverrun()) {
        status.Fail("Texture record cut short");
        return;
    }
    m_spriteIds = std::move(spriteIds);
    m_blendValues = std::move(blendValues);
    m_secondLayerValues = std::move(secondValues);
    m_layerColours = std::move(colours);
    m_scrollDirection = direction;
    m_scrollSpeed = speed;
}

bool SceneTexture::build(double brightness, std::int32_t size, Archive& sprites,
                         ErrorStatus& status) {
    const auto layers = static_cast<std::int32_t>(m_spriteIds.size());
    if (layers < 1 || layers > MaxLayers) {
        status.Fail("Invalid Texture: not able to Construct()");
        return false;
    }
    for (const std::int32_t id : m_spriteIds) {
        if (!sprites.isFileFlatReady(id)) return false;
    }
    const auto texels = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
    auto pixels = SharedArray<std::uint32_t>::Make(texels);
    for (std::int32_t layer = 0; layer < layers; ++layer) {
        const std::int32_t spriteId = m_spriteIds[static_cast<std::size_t>(layer)];
        const std::shared_ptr<IndexedSprite> sprite = loadIndexedSpriteFlat(sprites, spriteId);
        if (!sprite) {
            status.Fail("Texture sprite %i does not decode", spriteId);
            return false;
        }
        sprite->expandToFullSize();
        // Only square sprites of either size: a short one would be read
        // past its end.
        const std::int32_t width = sprite->m_fullWidth;
        if (width != sprite->m_fullHeight || (width != LargeSize && width != SmallSize) ||
            sprite->m_indices.size() != static_cast<std::size_t>(width) * width) {
            status.Fail("Texture sprite %i is %ix%i, not 64x64 or 128x128", spriteId, width,
                        sprite->m_fullHeight);
            return false;
        }
        // Entries past the end of a short palette stay 0, so every 8-bit index can be looked up
        // without a range check.
        std::array<std::uint32_t, 256> palette{};
        const std::size_t entries = std::min<std::size_t>(sprite->m_palette.size(), 256);
        for (std::size_t i = 0; i < entries; ++i) palette[i] = sprite->m_palette[i];
        const auto colour =
            static_cast<std::uint32_t>(m_layerColours[static_cast<std::size_t>(layer)]);
        if (static_cast<std::int32_t>(colour >> 24) == TintMarker) {
            for (std::size_t i = 0; i < entries; ++i) {
                // Zero also passes IsGrey, and tinting would turn it into opaque black 0xFF000000,
                // so it is kept out.
                if (palette[i] != 0 && IsGrey(palette[i]))
                    palette[i] = TintGrey(palette[i], colour);
            }
        }
        for (std::size_t i = 0; i < entries; ++i) {
            palette[i] = Rasteriser3D::adjustRgb(palette[i], brightness);
        }
        // A painted layer overwrites every texel, so the last painted one is what remains. Layers
        // that are not painted must still decode and have a valid size, or the build fails.
        const bool painted =
            layer == 0 || m_blendValues[static_cast<std::size_t>(layer - 1)] == m_blendConstants[0];
        if (!painted) continue;
        const std::uint8_t* const indices = sprite->m_indices.data();
        std::uint32_t* const out = pixels.data();
        if (width == size) {
            for (std::size_t j = 0; j < texels; ++j) out[j] = palette[indices[j]];
        } else if (width == SmallSize) {
            // Doubles a 64-pixel sprite to 128: row 5, column 7 reads index 4 * 32 + 3 = 131,
            // which is row 2, column 3. Both scaling branches count on size being 64 or 128.
            for (std::int32_t r = 0; r < size; ++r) {
                for (std::int32_t c = 0; c < size; ++c)
                    out[r * size + c] = palette[indices[(r & ~1) * 32 + (c >> 1)]];
            }
        } else {
            // Halves a 128-pixel sprite by taking every second texel of every second row: row 5,
            // column 7 reads row 10, column 14.
            for (std::int32_t r = 0; r < size; ++r) {
                for (std::int32_t c = 0; c < size; ++c)
                    out[r * size + c] = palette[indices[2 * r * LargeSize + 2 * c]];
            }
        }
    }
    m_pixels = std::move(pixels);
    return true;
}

void SceneTexture::animate(std::int32_t cycles) {
    const std::int32_t d = (cycles & 0xFFFF) * m_scrollSpeed;
    std::int32_t shift = 0;
    if (m_scrollDirection == 1 || m_scrollDirection == 3) {
        shift = m_scrollDirection == 1 ? -d : d;
        m_verticalOffset = (m_verticalOffset + shift) & OffsetMask;
    } else if (m_scrollDirection == 2 || m_scrollDirection == 4) {
        shift = m_scrollDirection == 2 ? -d : d;
        m_horizontalOffset = (m_horizontalOffset + shift) & OffsetMask;
    } else {
        return;
    }
    // The offsets above advance on each call, but the pixels move by this call's shift alone, and
    // only if they were marked since their last move.
    if (!m_shiftPending || m_pixels.empty()) return;
    const std::size_t count = m_pixels.size();
    std::int64_t size = 1;
    while (static_cast<std::size_t>(size * size) < count) ++size;
    if (static_cast<std::size_t>(size * size) != count) return;
    SharedArray<std::uint32_t>& scratch = ScrollScratch();
    // A scratch array someone still holds (an earlier hand-out) is left
    // to them.
    if (scratch.size() != count || scratch.UseCount() > 1)
        scratch = SharedArray<std::uint32_t>::Make(count);
    const std::uint32_t* const old = m_pixels.data();
    std::uint32_t* const out = scratch.data();
    if (m_scrollDirection == 1 || m_scrollDirection == 3) {
        const auto n = static_cast<std::int64_t>(count);
        // Whole rows move, wrapped into 0..n-1 because % keeps the sign. At size 128 a shift of -2
        // gives start 16384 - 256 = 16128, so row 0 takes the old row 126.
        const std::int64_t start = ((shift * size) % n + n) % n;
        for (std::int64_t i = 0; i < n; ++i) out[i] = old[(i + start) % n];
    } else {
        // The same wrap within each row: at size 128 a shift of -2 gives 126, so column 0 takes
        // the old column 126.
        const std::int64_t start = (shift % size + size) % size;
        for (std::int64_t row = 0; row < size; ++row) {
            const std::uint32_t* const from = old + row * size;
            std::uint32_t* const to = out + row * size;
            for (std::int64_t k = 0; k < size; ++k) to[k] = from[(k + start) % size];
        }
    }
    // The old pixels become the next scratch array. Whoever still holds them keeps an unchanged
    // picture, since the use count then makes the next scroll allocate a new array.
    std::swap(scratch, m_pixels);
    m_shiftPending = false;
}

}  // namespace mrth::tarnwick
