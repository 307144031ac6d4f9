// Drawing: lines of markup text with the process-wide text style, boxes,
// the animated effects and the glyph blits.
#include <algorithm>
#include <cmath>

#include "core/TextRoutines.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "tarnwick/morvith3/pix/MarkupReader.h"
#include "tarnwick/morvith3/pix/PixToolkit.h"

namespace mrth::tarnwick {
namespace {

// Turns markup text into raster pixels. The one-line calls and the effects reset the process-wide
// text style, work out a left edge and go through drawString or drawWithOffsets into drawText,
// which walks the markup once, lets tags change that style and moves x from left to right.
// drawText hands glyphs to drawGlyph, which picks a blit, while icons and rules go straight to the
// toolkit. Boxed text is first split into the shared line table, then drawn line by line under a
// single style reset. drawString and drawWithOffsets do not reset the style, so their caller sets
// it first.
constexpr std::uint32_t GlyphOpaque = 0xFF000000u;
constexpr std::uint32_t RightTextColour = 0xFFFF00;

// Spaces outside tags.
std::int32_t spacesIn(std::string_view line) {
    // Counts what drawText treats as a space, 160 as well as 32. If the two disagreed, the shares
    // handed out in drawLines would not add up to the gap.
    std::int32_t spaces = 0;
    MarkupReader reader(line);
    MarkupItem item;
    while (reader.next(item)) {
        if (item.kind == MarkupItem::Kind::Character && (item.c == 32 || item.c == 160)) ++spaces;
    }
    return spaces;
}

// A glyph's rectangle cut to the toolkit's clip: columns left..right - 1,
// rows first..last - 1.
struct GlyphArea {
    std::int64_t left;
    std::int64_t right;
    std::int64_t first;
    std::int64_t last;
};

// Intersects the glyph with the clip in 64 bits, so x + width cannot overflow near the int32
// limit. False when no pixel is left, which includes 0 x 0 glyphs. A glyph 8 wide at x = -3 with
// the clip starting at 0 keeps columns 0 to 4.
bool clipGlyph(const PixToolkit& toolkit, std::int32_t x, std::int32_t y, std::int32_t width,
               std::int32_t height, GlyphArea& area) {
    area.left = std::max<std::int64_t>(x, toolkit.ClipLeft());
    area.right = std::min<std::int64_t>(std::int64_t{x} + width, toolkit.ClipRight());
    area.first = std::max<std::int64_t>(y, toolkit.ClipTop());
    area.last = std::min<std::int64_t>(std::int64_t{y} + height, toolkit.ClipBottom());
    return area.left < area.right && area.first < area.last;
}

// A negative k becomes a huge unsigned value in the cast and so also answers 0.
std::int32_t offsetAt(std::span<const std::int32_t> offsets, std::int32_t k) {
    return static_cast<std::size_t>(k) < offsets.size() ? offsets[static_cast<std::size_t>(k)] : 0;
}

}  // namespace

// What drawString and drawWithOffsets vary in drawText. The spans and the mask are not owned, so
// they must outlive the call; empty spans move nothing.
struct Font::DrawOptions {
    const GlyphMask* mask = nullptr;
    std::span<const std::int32_t> xOffsets;
    std::span<const std::int32_t> yOffsets;
    // drawWithOffsets puts the underline on the baseline row itself.
    std::int32_t underlineDrop = 1;
};

void Font::drawLeft(std::string_view text, std::int32_t x, std::int32_t baselineY,
                    std::uint32_t colour, std::int32_t shadow, PixToolkit& toolkit) const {
    // Empty text returns before the reset and so leaves the shared style as it was.
    if (text.empty()) return;
    resetTextStyle(colour, shadow);
    drawString(text, x, baselineY, toolkit);
}

void Font::drawLeftAlpha(std::string_view text, std::int32_t x, std::int32_t baselineY,
                         std::uint32_t colour, std::int32_t alpha, PixToolkit& toolkit) const {
    if (text.empty()) return;
    resetTextStyle(colour, 0);
    // Set after the reset, so the reset cannot overwrite it; drawGlyph reads it back for each
    // glyph.
    TextStyle::current().alpha = alpha;
    TextStyle::current().startAlpha = alpha;
    drawString(text, x, baselineY, toolkit);
}

void Font::drawCentered(std::string_view text, std::int32_t x, std::int32_t baselineY,
                        std::uint32_t colour, std::int32_t shadow, PixToolkit& toolkit) const {
    if (text.empty()) return;
    resetTextStyle(colour, shadow);
    // The halving rounds down: a text 51 wide centred on 100 starts at 75.
    drawString(text, x - stringWidth(text) / 2, baselineY, toolkit);
}

void Font::drawRight(std::string_view text, std::int32_t x, std::int32_t baselineY,
                     PixToolkit& toolkit) const {
    if (text.empty()) return;
    resetTextStyle(RightTextColour, TextStyle::Off);
    drawString(text, x - stringWidth(text), baselineY, toolkit);
}

void Font::drawCenteredMasked(std::string_view text, std::int32_t x, std::int32_t baselineY,
                              std::uint32_t colour, PixToolkit& toolkit,
                              const GlyphMask& mask) const {
    if (text.empty()) return;
    resetTextStyle(colour, 0);
    drawString(text, x - stringWidth(text) / 2, baselineY, toolkit, &mask);
}

std::int32_t Font::drawLines(std::string_view text, const Rect& box, std::uint32_t colour,
                             std::int32_t shadow, std::int32_t alignX, std::int32_t alignY,
                             std::int32_t lineHeight, PixToolkit& toolkit) const {
    if (text.empty()) return 0;
    // Reset once for the whole box, so a style set by a tag in one line carries on into the next.
    resetTextStyle(colour, shadow);
    std::int32_t step = lineHeight == 0 ? m_base : lineHeight;
    // A box too low for two lines gets no width limit, so only "br" tags break the text. With
    // ascent 12, descent 4 and step 14, a height of 25 is below both 30 and 28 and the text stays
    // unwrapped; 28 would wrap.
    const bool tooLow = box.height < m_ascent + m_descent + step && box.height < 2 * step;
    const std::int32_t widths[] = {box.width};
    LineTable& table = LineTable::shared();
    const std::int32_t count =
        breakLines(text, tooLow ? std::span<const std::int32_t>() : widths, table);
    if (count == 0) return 0;

    const std::int32_t gaps = step * (count - 1);
    // What the box has left once the lines are placed, negative when they do not fit. Height 100,
    // ascent 12, descent 4, step 14 and 3 lines give gaps 28 and spare 56; the middle alignment
    // then puts the first baseline at 12 + 28 = 40 below the box top, the bottom one at 100 - 28 -
    // 4 = 68.
    const std::int32_t spare = box.height - m_ascent - gaps - m_descent;
    std::int32_t baseline = box.y + m_ascent;
    if (alignY == 1 || (alignY == 3 && count == 1)) {
        baseline = box.y + m_ascent + spare / 2;
    } else if (alignY == 2) {
        baseline = box.y + box.height - gaps - m_descent;
    } else if (alignY != 0) {
        // Shares the spare height among the gaps above, between and below the lines. With spare 56
        // and 3 lines extra is 14, so the baselines fall at 26, 54 and 82 with a step of 28. The
        // clamp keeps an overfull box from squeezing its lines together.
        const std::int32_t extra = std::max(0, spare / (count + 1));
        baseline = box.y + m_ascent + extra;
        step += extra;
    }

    for (std::int32_t i = 0; i < count; ++i) {
        const std::string& line = table.lines[static_cast<std::size_t>(i)];
        const std::int32_t y = baseline + i * step;
        if (alignX == 0) {
            drawString(line, box.x, y, toolkit);
        } else if (alignX == 1) {
            drawString(line, box.x + (box.width - stringWidth(line)) / 2, y, toolkit);
        } else if (alignX == 2) {
            drawString(line, box.x + box.width - stringWidth(line), y, toolkit);
        } else if (i == count - 1) {
            // The last line of justified text stays left-aligned instead of being stretched.
            drawString(line, box.x, y, toolkit);
        } else {
            TextStyle& style = TextStyle::current();
            const std::int32_t spaces = spacesIn(line);
            if (spaces > 0) {
                style.justifySpacing = (box.width - stringWidth(line)) * 256 / spaces;
                style.justifyRemainder = 0;
            }
            drawString(line, box.x, y, toolkit);
            // The style is shared, so spacing left here would stretch the next line and later
            // texts too.
            style.justifySpacing = 0;
        }
    }
    return count;
}

// Common end of the three effects: centres the text on x with y as the baseline. The width is
// measured without the offsets, so the text does not drift as they change. The vectors are taken
// by value and live until drawing is done.
void Font::drawOffsetEffect(std::string_view text, std::int32_t x, std::int32_t y,
                            std::uint32_t colour, PixToolkit& toolkit, std::vector<std::int32_t> dx,
                            std::vector<std::int32_t> dy) const {
    resetTextStyle(colour, 0);
    drawWithOffsets(text, x - stringWidth(text) / 2, y, dx, dy, toolkit);
}

// The offsets are indexed by drawn character, hence the count from drawnCharacters rather than the
// byte length. A full wave spans about 12.6 characters and repeats after about 31 cycles. The cast
// cuts towards zero: k = 3 at cycle 0 gives sin(1.5) * 5 = 4.99, which becomes 4.
void Font::drawWave(std::string_view text, std::int32_t x, std::int32_t y, std::uint32_t colour,
                    std::int32_t cycle, PixToolkit& toolkit) const {
    if (text.empty()) return;
    const std::int32_t count = drawnCharacters(text);
    std::vector<std::int32_t> dy(static_cast<std::size_t>(count));
    for (std::int32_t k = 0; k < count; ++k)
        dy[static_cast<std::size_t>(k)] =
            static_cast<std::int32_t>(std::sin(k * 0.5 + cycle * 0.2) * 5.0);
    drawOffsetEffect(text, x, y, colour, toolkit, {}, std::move(dy));
}

// Like drawWave, but the characters also sway sideways. The horizontal wave is longer, about 31
// characters against 19, so the two drift apart along the text.
void Font::drawWave2(std::string_view text, std::int32_t x, std::int32_t y, std::uint32_t colour,
                     std::int32_t cycle, PixToolkit& toolkit) const {
    if (text.empty()) return;
    const std::int32_t count = drawnCharacters(text);
    std::vector<std::int32_t> dx(static_cast<std::size_t>(count));
    std::vector<std::int32_t> dy(static_cast<std::size_t>(count));
    for (std::int32_t k = 0; k < count; ++k) {
        dx[static_cast<std::size_t>(k)] =
            static_cast<std::int32_t>(std::sin(k * 0.2 + cycle * 0.2) * 5.0);
        dy[static_cast<std::size_t>(k)] =
            static_cast<std::int32_t>(std::sin(k / 3.0 + cycle * 0.2) * 5.0);
    }
    drawOffsetEffect(text, x, y, colour, toolkit, std::move(dx), std::move(dy));
}

void Font::drawShake(std::string_view text, std::int32_t x, std::int32_t y, std::uint32_t colour,
                     std::int32_t cycle, std::int32_t elapsed, PixToolkit& toolkit) const {
    if (text.empty()) return;
    const std::int32_t count = drawnCharacters(text);
    // Fades by one pixel per 8 units of elapsed: 7 at 0, 4 at 24, and 0 from 56 on. Without the
    // clamp the shake would grow again, upside down, after 56.
    const double amplitude = std::max(0.0, 7.0 - elapsed * 0.125);
    std::vector<std::int32_t> dy(static_cast<std::size_t>(count));
    for (std::int32_t k = 0; k < count; ++k)
        dy[static_cast<std::size_t>(k)] =
            static_cast<std::int32_t>(std::sin(k * 2.0 / 3.0 + cycle) * amplitude);
    drawOffsetEffect(text, x, y, colour, toolkit, {}, std::move(dy));
}

void Font::drawString(std::string_view text, std::int32_t x, std::int32_t baselineY,
                      PixToolkit& toolkit, const GlyphMask* mask) const {
    DrawOptions options;
    options.mask = mask;
    drawText(text, x, baselineY, toolkit, options);
}

void Font::drawWithOffsets(std::string_view text, std::int32_t x, std::int32_t baselineY,
                           std::span<const std::int32_t> xOffsets,
                           std::span<const std::int32_t> yOffsets, PixToolkit& toolkit) const {
    DrawOptions options;
    options.xOffsets = xOffsets;
    options.yOffsets = yOffsets;
    options.underlineDrop = 0;
    drawText(text, x, baselineY, toolkit, options);
}

void Font::drawGlyph(std::uint8_t c, std::int32_t x, std::int32_t y, std::uint32_t colour,
                     PixToolkit& toolkit, const GlyphMask* mask) const {
    const std::int32_t alpha = TextStyle::current().alpha;
    if (alpha < 255) {
        blitGlyphAlpha(c, x, y, colour, alpha, toolkit);
    } else if (mask != nullptr) {
        blitGlyphMasked(c, x, y, colour, *mask, toolkit);
    } else {
        blitGlyph(c, x, y, colour, toolkit);
    }
}

// Walks the text once. x is the pen and baselineY stays fixed; drawn counts glyphs, spaces and
// icons and picks the offsets, which shift a character without moving the pen.
void Font::drawText(std::string_view text, std::int32_t x, std::int32_t baselineY,
                    PixToolkit& toolkit, const DrawOptions& options) const {
    TextStyle& style = TextStyle::current();
    const FontGlyphs& glyphs = *m_glyphs;
    // Glyph offsets count from the top of the character cell, which lies m_base above the
    // baseline.
    const std::int32_t top = baselineY - m_base;
    const std::int32_t strikeY = top + static_cast<std::int32_t>(0.7 * m_base);
    // The left neighbour for kerning, -1 when there is none. A style tag leaves it alone, so a
    // pair is still kerned across a colour change.
    std::int32_t previous = -1;
    std::int32_t drawn = 0;
    MarkupReader reader(text);
    MarkupItem item;
    while (reader.next(item)) {
        if (item.kind == MarkupItem::Kind::Tag) {
            if (!item.tag.starts_with("img=")) {
                applyStyleTag(item.tag);
                continue;
            }
            std::int32_t n = 0;
            // An icon tag with a bad number or an unknown icon draws nothing, and neither moves
            // the pen nor uses up an offset.
            if (!TryParseInt(n, item.tag.substr(4), 10)) continue;
            const IndexedSprite* icon = ModIconTable::icon(n);
            if (icon == nullptr) continue;
            // Placed its full height above the baseline: 16 high on baseline 100 starts at row 84.
            toolkit.DrawIndexedSprite(
                *icon, x + offsetAt(options.xOffsets, drawn),
                baselineY - icon->m_fullHeight + offsetAt(options.yOffsets, drawn));
            ++drawn;
            x += icon->m_fullWidth;
            previous = -1;
            continue;
        }
        const std::uint8_t c = item.c == 160 ? 32 : item.c;
        if (previous >= 0 && !m_kerning.empty())
            x += m_kerning[static_cast<std::size_t>(previous) << 8 | c];
        if (c == 32) {
            if (style.justifySpacing > 0) {
                // The fraction is carried from space to space. At 640 the first space adds 2 and
                // keeps 128, the second has 768 and adds 3, so four spaces add exactly 10 pixels.
                const std::int32_t v = style.justifySpacing + style.justifyRemainder;
                style.justifyRemainder = v % 256;
                x += v / 256;
            }
        } else {
            const std::int32_t gx = x + glyphs.xOffsets[c] + offsetAt(options.xOffsets, drawn);
            const std::int32_t gy = top + glyphs.yOffsets[c] + offsetAt(options.yOffsets, drawn);
            // The shadow goes first, one pixel right and down, so that the glyph covers it where
            // they overlap.
            if (style.shadow != TextStyle::Off) {
                drawGlyph(c, gx + 1, gy + 1, static_cast<std::uint32_t>(style.shadow), toolkit,
                          options.mask);
            }
            drawGlyph(c, gx, gy, style.colour, toolkit, options.mask);
        }
        ++drawn;
        // Both rules are drawn in pieces, one advance wide per character, so they can start, stop
        // or change colour at any tag. Spaces get their piece too.
        if (style.strikeColour != TextStyle::Off) {
            toolkit.DrawHLine(x, strikeY, m_advances[c],
                              static_cast<std::uint32_t>(style.strikeColour));
        }
        if (style.underlineColour != TextStyle::Off) {
            toolkit.DrawHLine(x, baselineY + options.underlineDrop, m_advances[c],
                              static_cast<std::uint32_t>(style.underlineColour));
        }
        x += m_advances[c];
        previous = c;
    }
}

// Ink overwrites the raster pixel and empty glyph pixels leave it alone. The clip is the only
// bound applied, so it must lie within the raster.
void Font::blitGlyph(std::uint8_t c, std::int32_t x, std::int32_t y, std::uint32_t colour,
                     PixToolkit& toolkit) const {
    const FontGlyphs& glyphs = *m_glyphs;
    const std::int32_t width = glyphs.widths[c];
    GlyphArea area;
    if (!clipGlyph(toolkit, x, y, width, glyphs.heights[c], area)) return;
    const auto [left, right, first, last] = area;
    const std::uint32_t ink = colour | GlyphOpaque;
    const std::uint8_t* source = glyphs.glyph(c);
    std::uint32_t* raster = toolkit.RasterPixels();
    const auto stride = static_cast<std::size_t>(toolkit.Width());
    const auto columns = static_cast<std::size_t>(right - left);
    for (std::int64_t row = first; row < last; ++row) {
        // Skips the glyph rows and columns cut off by the clip: for x = -3 and left = 0 each row
        // is read from its fourth byte.
        const std::uint8_t* from =
            source + static_cast<std::size_t>(row - y) * static_cast<std::size_t>(width) +
            static_cast<std::size_t>(left - x);
        std::uint32_t* to =
            raster + static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(left);
        for (std::size_t i = 0; i < columns; ++i) {
            if (from[i] != 0) to[i] = ink;
        }
    }
}

// Blends with what the raster already holds; 255 and above is plain opaque drawing.
void Font::blitGlyphAlpha(std::uint8_t c, std::int32_t x, std::int32_t y, std::uint32_t colour,
                          std::int32_t alpha, PixToolkit& toolkit) const {
    if (alpha > 254) {
        blitGlyph(c, x, y, colour, toolkit);
        return;
    }
    const FontGlyphs& glyphs = *m_glyphs;
    const std::int32_t width = glyphs.widths[c];
    GlyphArea area;
    if (!clipGlyph(toolkit, x, y, width, glyphs.heights[c], area)) return;
    const auto [left, right, first, last] = area;
    const auto a = static_cast<std::uint32_t>(std::max(alpha, 0));
    const std::uint32_t inverse = 255 - a;
    const std::uint32_t over = (colour & 0xFFFFFF) | a << 24;
    // The glyph's share is the same for every pixel and is worked out once. At alpha 128 a red of
    // 200 gives 100; over a red of 100 the raster adds 100 * 127 / 256 = 49, making 149. The two
    // shares stay below 256 together, so no channel spills into the next.
    const std::uint32_t red = (colour >> 16 & 0xFF) * a / 256;
    const std::uint32_t green = (colour >> 8 & 0xFF) * a / 256;
    const std::uint32_t blue = (colour & 0xFF) * a / 256;
    const std::uint8_t* source = glyphs.glyph(c);
    std::uint32_t* raster = toolkit.RasterPixels();
    const auto stride = static_cast<std::size_t>(toolkit.Width());
    for (std::int64_t row = first; row < last; ++row) {
        const std::uint8_t* from =
            source + static_cast<std::size_t>(row - y) * static_cast<std::size_t>(width);
        std::uint32_t* to = raster + static_cast<std::size_t>(row) * stride;
        for (std::int64_t column = left; column < right; ++column) {
            if (from[column - x] == 0) continue;
            std::uint32_t& d = to[column];
            // A raster value of 0 counts as empty: it takes the full colour with alpha in the top
            // byte instead of being darkened by a blend with black.
            if (d == 0) {
                d = over;
                continue;
            }
            const std::uint32_t r = red + (d >> 16 & 0xFF) * inverse / 256;
            const std::uint32_t g = green + (d >> 8 & 0xFF) * inverse / 256;
            const std::uint32_t b = blue + (d & 0xFF) * inverse / 256;
            // The top byte keeps the larger alpha, so a faint glyph does not make an opaque pixel
            // more transparent.
            d = std::max(d >> 24, a) << 24 | r << 16 | g << 8 | b;
        }
    }
}

// x and y count from the mask's corner, and mask.x and mask.y are added only to reach the raster.
// The toolkit's clip is not consulted.
void Font::blitGlyphMasked(std::uint8_t c, std::int32_t x, std::int32_t y, std::uint32_t colour,
                           const GlyphMask& mask, PixToolkit& toolkit) const {
    const FontGlyphs& glyphs = *m_glyphs;
    const std::int32_t width = glyphs.widths[c];
    const std::int32_t height = glyphs.heights[c];
    const std::uint32_t ink = colour | GlyphOpaque;
    const std::uint8_t* source = glyphs.glyph(c);
    std::uint32_t* raster = toolkit.RasterPixels();
    const std::int64_t rasterWidth = toolkit.Width();
    const std::int64_t rasterHeight = toolkit.Height();
    // Rows usable in both tables, whatever height claims; a negative height gives none.
    const std::int64_t spans =
        static_cast<std::int64_t>(std::min({mask.starts.size(), mask.lengths.size(),
                                            static_cast<std::size_t>(std::max(mask.height, 0))}));
    for (std::int32_t i = 0; i < height; ++i) {
        // With mask.y = 40 and y = -2 the first two glyph rows fall above the mask and are
        // skipped; the third is mask row 0, raster row 40.
        const std::int64_t maskRow = std::int64_t{y} + i;
        if (maskRow < 0 || maskRow >= spans) continue;
        const std::int64_t rasterRow = mask.y + maskRow;
        if (rasterRow < 0 || rasterRow >= rasterHeight) continue;
        const std::int64_t spanStart = mask.starts[static_cast<std::size_t>(maskRow)];
        const std::int64_t spanEnd = spanStart + mask.lengths[static_cast<std::size_t>(maskRow)];
        // Mask columns of the glyph row, cut to the span, then to the raster.
        std::int64_t from = std::max<std::int64_t>(x, spanStart);
        std::int64_t to = std::min<std::int64_t>(std::int64_t{x} + width, spanEnd);
        // Keeps mask.x + column inside the raster row; with mask.x = -5 drawing starts at column
        // 5. If the cuts leave from at or beyond to, the loop does not run.
        from = std::max(from, -std::int64_t{mask.x});
        to = std::min(to, rasterWidth - mask.x);
        const std::uint8_t* glyphRow =
            source + static_cast<std::size_t>(i) * static_cast<std::size_t>(width);
        // May be negative when mask.x is, so it stays signed until the column is added.
        const std::int64_t rowStart = rasterRow * rasterWidth + mask.x;
        for (std::int64_t column = from; column < to; ++column) {
            if (glyphRow[column - x] != 0)
                raster[static_cast<std::size_t>(rowStart + column)] = ink;
        }
    }
}

}  // namespace mrth::tarnwick
