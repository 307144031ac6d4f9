// Hostile font files and markup. The first byte selects the path:
//   0: the rest as a metrics file over the project font's glyphs, then
//      measured and drawn;
//   1: a glyph sprite file and a metrics file (a 16-bit big-endian length
//      of the sprite file first) through decodeFont;
//   2, 3: the rest as markup text measured, broken and drawn in every way,
//      with the short-form (2) or the long-form (3) project font.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "cachebuilder/FontWriter.h"
#include "core/SharedArray.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/pix/SpriteData.h"

namespace {

using namespace mrth::tarnwick;

constexpr std::int32_t RasterWidth = 64;
constexpr std::int32_t RasterHeight = 48;

// Decoded once and shared by later inputs, so that a run spends its time on the hostile metrics.
std::shared_ptr<const FontGlyphs> ProjectGlyphs() {
    static const std::shared_ptr<const FontGlyphs> s_glyphs = [] {
        const auto font = decodeFont(mrth::test::EncodeSpriteArchive(mrth::test::SampleFont(0).glyphs),
                                     mrth::test::SampleFont(0).metrics);
        // The aliasing constructor: the pointer refers to the glyphs but shares ownership of the
        // whole font, which keeps them alive after the local font is gone.
        return std::shared_ptr<const FontGlyphs>(font, &font->glyphs());
    }();
    return s_glyphs;
}

// id must be 0 or 1, as it indexes the array directly.
const Font& ProjectFont(std::int32_t id) {
    static const std::shared_ptr<Font> s_fonts[2] = {
        decodeFont(mrth::test::EncodeSpriteArchive(mrth::test::SampleFont(0).glyphs),
                   mrth::test::SampleFont(0).metrics),
        decodeFont(mrth::test::EncodeSpriteArchive(mrth::test::SampleFont(1).glyphs),
                   mrth::test::SampleFont(1).metrics)};
    return *s_fonts[id];
}

// Puts one text through the font's measuring, breaking and drawing calls. The toolkit is static,
// so its pixels carry over from input to input.
void Exercise(const Font& font, std::string_view text) {
    static SoftwarePixToolkit s_toolkit(
        mrth::SharedArray<std::uint32_t>::Make(RasterWidth * RasterHeight), RasterWidth,
        RasterHeight);
    static bool s_iconsSet = false;
    // The icon table outlives a single input, so it is filled once.
    if (!s_iconsSet) {
        auto icon = std::make_shared<IndexedSprite>();
        icon->m_width = icon->m_height = icon->m_fullWidth = icon->m_fullHeight = 2;
        // Four indices for a 2 x 2 sprite, with values 0 and 1 to match the two palette entries.
        icon->m_indices = {1, 0, 0, 1};
        icon->m_palette = mrth::SharedArray<std::uint32_t>::Make(2, 0xFF00FF00u);
        ModIconTable::set({icon, icon});
        s_iconsSet = true;
    }
    // Writing to a volatile keeps the compiler from dropping calls whose results are otherwise
    // unused.
    volatile std::int32_t sink = font.stringWidth(text);
    sink = sink + font.maxLineWidth(text, 20) + font.lineCount(text, 0);
    const std::int32_t widths[] = {10, 3, 30};
    sink = sink + font.breakLines(text, widths, LineTable::shared());
    const mrth::Rect box = font.centredSubstringRect(2, 5, text, 30, 20);
    sink = sink + box.width;
    // The last rectangle value runs through 0, 15, 30 and 45, so the first pass works with an
    // empty height.
    for (std::int32_t align = 0; align < 4; ++align) {
        sink = sink + font.drawLines(text, mrth::Rect(-5, 3, 50, align * 15), 0xFFFFFF, 0, align,
                                     align, 0, s_toolkit);
    }
    // Text starting left of the raster, then text near its bottom right corner, to reach the
    // clipping on both sides.
    font.drawLeftAlpha(text, -3, 10, 0x123456, 100, s_toolkit);
    font.drawRight(text, 60, 47, s_toolkit);
    font.drawWave(text, 32, 20, 0xFF0000, 7, s_toolkit);
    font.drawWave2(text, 32, 20, 0xFF0000, 7, s_toolkit);
    font.drawShake(text, 32, 20, 0xFF0000, 7, 3, s_toolkit);
    // Eight rows, matching the 8 passed below. They include negative starts, a negative length and
    // a length of 100, beyond the 64-pixel raster.
    const std::int32_t starts[] = {-4, 0, 10, 60, 2, 1, 0, 5};
    const std::int32_t lengths[] = {70, 5, -3, 10, 100, 1, 50, 7};
    font.drawCenteredMasked(text, 20, 6, 0xFFFFFF, s_toolkit, {-10, 40, 8, starts, lengths});
    (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    // Every byte value selects a path; 7, for instance, gives 3.
    const std::uint8_t path = data[0] % 4;
    if (path == 0) {
        // A null font means the metrics were refused, which is a normal outcome and ends the
        // input.
        if (const auto font = Font::make(rest, ProjectGlyphs())) Exercise(*font, "Ab<col=ff>c d-e");
    } else if (path == 1) {
        if (rest.size() < 2) return 0;
        // The bytes 0x01 0x02 give 258.
        const std::size_t spriteBytes = std::size_t{rest[0]} << 8 | rest[1];
        // The check above makes the subtraction unable to wrap, and this one keeps both subspans
        // within the input.
        if (spriteBytes > rest.size() - 2) return 0;
        const auto font =
            decodeFont(rest.subspan(2, spriteBytes), rest.subspan(2 + spriteBytes));
        if (font) Exercise(*font, "Wx<u>y z</u>");
    } else {
        // The text is raw bytes with an explicit length, so it may contain zeros and has no
        // terminator.
        const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
        Exercise(ProjectFont(path - 2), text);
    }
    return 0;
}
