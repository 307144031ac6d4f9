/*
 * Finds which parts of a canvas differ from the copy kept of its last content, and which parts
 * need drawing at all. Update compares row by row, then tile by tile, turns the changed tiles into
 * rectangles, refreshes the kept copy and re-flags the tiles concerned. Flag changes only raise
 * m_contentChanged; the query methods call Summarise, which rebuilds rectangles and counts when
 * that is set. During a run of whole writes the per-pixel classification is put off, and
 * ClassifyAfterRun makes up for it on the first update that is not taken whole.
 */
#include "tarnwick/morvith3/gpu/CanvasShadow.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mrth::tarnwick {
namespace {

// Clean tiles between two changed ones of a band that are sent along
// rather than starting a second rectangle: a call costs more than 4 KB.
constexpr std::int32_t JoinedGapTiles = 2;
// Past this share of the canvas changed, one write of the whole canvas.
constexpr std::int64_t WholeShareNumerator = 1;
// The share is tested by cross-multiplying, so exactly half does not count: of 10 tiles, 5 changed
// stay separate (10 > 10 fails) and 6 go whole.
constexpr std::int64_t WholeShareDenominator = 2;

// Rectangles over the set tiles of a grid: a run along a band (with gaps of
// up to joinGap clear tiles taken along) under a rectangle of the same
// columns in the band above makes that one taller.
void MergeTiles(const std::vector<std::uint8_t>& tiles, std::int32_t across, std::int32_t down,
                std::int32_t width, std::int32_t height, std::int32_t joinGap,
                std::vector<Rect>& out, std::vector<std::size_t>& open,
                std::vector<std::size_t>& nextOpen) {
    out.clear();
    open.clear();
    for (std::int32_t band = 0; band < down; ++band) {
        const std::int32_t top = band * CanvasShadow::TileSize;
        const std::int32_t rows = std::min(CanvasShadow::TileSize, height - top);
        const std::uint8_t* const row = tiles.data() + static_cast<std::size_t>(band) * across;
        nextOpen.clear();
        for (std::int32_t tile = 0; tile < across;) {
            if (row[tile] == 0) {
                ++tile;
                continue;
            }
            // The limit moves along with last, so a run can cross several gaps. With joinGap 2 and
            // tile 0 set, the search reaches tile 3: a set tile 3 joins the run, a set tile 4
            // starts another. Trailing clear tiles are not taken, as last stops at a set one.
            std::int32_t last = tile;
            for (std::int32_t next = tile + 1; next < across && next <= last + joinGap + 1;
                 ++next) {
                if (row[next] != 0) last = next;
            }
            const std::int32_t left = tile * CanvasShadow::TileSize;
            const std::int32_t right = std::min(width, (last + 1) * CanvasShadow::TileSize);
            // open holds indices, not pointers, because out may reallocate as it grows. Only an
            // exact match of left edge and width is extended, which keeps every result a
            // rectangle.
            const auto above = std::find_if(open.begin(), open.end(), [&](std::size_t i) {
                return out[i].x == left && out[i].width == right - left;
            });
            if (above != open.end()) {
                out[*above].height += rows;
                nextOpen.push_back(*above);
            } else {
                nextOpen.push_back(out.size());
                out.push_back({left, top, right - left, rows});
            }
            tile = last + 1;
        }
        // Only rectangles that reach down to this band stay open. One that was not continued is
        // dropped, so a later band cannot stretch it across a gap.
        open.swap(nextOpen);
    }
}

}  // namespace

// With the size at 0 no valid canvas counts as known, so the next Update takes it whole; with
// m_wholeRun at 0 that write is also classified.
void CanvasShadow::Reset() {
    m_pixels.clear();
    m_width = 0;
    m_height = 0;
    m_wholeRun = 0;
    m_unclassified = false;
}

// The row stride comes from m_width, so the size members must already describe pixels when this is
// called.
std::uint8_t CanvasShadow::TileFlags(const std::uint32_t* pixels, std::int32_t tileX,
                                     std::int32_t tileY, bool classify) const {
    const std::int32_t left = tileX * TileSize;
    const std::int32_t top = tileY * TileSize;
    const std::int32_t columns = std::min(TileSize, m_width - left);
    const std::int32_t rows = std::min(TileSize, m_height - top);
    std::uint32_t any = 0;
    // Pixels drawn with alpha strictly between 0 and 1 (alpha 0 with any
    // colour is drawn opaque), and transparent black ones.
    std::uint32_t partial = 0;
    std::uint32_t clear = 0;
    // Pixels with alpha other than 255.
    std::uint32_t unsolid = 0;
    for (std::int32_t r = 0; r < rows; ++r) {
        const std::uint32_t* const row =
            pixels + static_cast<std::size_t>(top + r) * static_cast<std::size_t>(m_width) +
            static_cast<std::size_t>(left);
        if (!classify) {
            for (std::int32_t i = 0; i < columns; ++i) any |= row[i];
            // The first row with content settles it. Reporting the tile as partial and never as
            // solid is the cautious answer: it keeps the tile blended until it has been looked
            // through.
            if (any != 0) return TileContent | TilePartial;
            continue;
        }
        std::int32_t i = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i full = _mm_set1_epi32(255);
        __m128i anyVector = zero;
        __m128i partialVector = zero;
        __m128i clearVector = zero;
        __m128i solidVector = _mm_set1_epi32(-1);
        // Four pixels at a time; the scalar loop below takes the remainder. On a canvas 70 wide
        // the last tile has 6 columns: 4 go here, 2 there. The signed compares are sound because
        // the shifted alpha lies in 0..255.
        for (; i + 4 <= columns; i += 4) {
            const __m128i pixels4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
            const __m128i alpha = _mm_srli_epi32(pixels4, 24);
            anyVector = _mm_or_si128(anyVector, pixels4);
            partialVector = _mm_or_si128(
                partialVector,
                _mm_and_si128(_mm_cmpgt_epi32(alpha, zero), _mm_cmplt_epi32(alpha, full)));
            clearVector = _mm_or_si128(clearVector, _mm_cmpeq_epi32(pixels4, zero));
            solidVector = _mm_and_si128(solidVector, _mm_cmpeq_epi32(alpha, full));
        }
        // The byte mask is 0xFFFF only if all four lanes matched, so any is set when some lane
        // gathered a nonzero bit, and unsolid when some lane met an alpha other than 255.
        any |= static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi32(anyVector, zero)) != 0xFFFF);
        partial |= static_cast<std::uint32_t>(_mm_movemask_epi8(partialVector));
        clear |= static_cast<std::uint32_t>(_mm_movemask_epi8(clearVector));
        unsolid |= static_cast<std::uint32_t>(_mm_movemask_epi8(solidVector) != 0xFFFF);
#endif
        for (; i < columns; ++i) {
            const std::uint32_t pixel = row[i];
            const std::uint32_t alpha = pixel >> 24;
            any |= pixel;
            // One unsigned compare for 1..254: alpha 0 wraps to the largest value and 255 gives
            // 254, so both fail.
            partial |= static_cast<std::uint32_t>(alpha - 1u < 254u);
            clear |= static_cast<std::uint32_t>(pixel == 0);
            unsolid |= static_cast<std::uint32_t>(alpha != 255u);
        }
    }
    // An empty tile gets no TileClear either: it is not drawn, so it must not count against opaque
    // drawing.
    if (any == 0) return 0;
    return static_cast<std::uint8_t>(TileContent | (partial != 0 ? TilePartial : 0) |
                                     (clear != 0 ? TileClear : 0) |
                                     (unsolid == 0 ? TileSolid : 0));
}

void CanvasShadow::FindContentTiles(const std::uint32_t* pixels, bool classify) {
    m_contentTiles.assign(static_cast<std::size_t>(m_across) * static_cast<std::size_t>(m_down), 0);
    for (std::int32_t y = 0; y < m_down; ++y) {
        for (std::int32_t x = 0; x < m_across; ++x) {
            m_contentTiles[static_cast<std::size_t>(y) * m_across + x] =
                TileFlags(pixels, x, y, classify);
        }
    }
    m_contentChanged = true;
}

void CanvasShadow::Update(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                          std::vector<Rect>& changed) {
    changed.clear();
    // Unusable input reports no changes and leaves the kept content as it was.
    if (pixels == nullptr || width <= 0 || height <= 0) return;
    const auto stride = static_cast<std::size_t>(width);
    const std::size_t count = stride * static_cast<std::size_t>(height);
    const bool known = width == m_width && height == m_height && m_pixels.size() == count;
    // Rounded up, so a width of 70 gives 3 tiles, the last one 6 pixels wide. Both counts must be
    // set before takeWhole, whose FindContentTiles sizes its grid by them.
    m_across = (width + TileSize - 1) / TileSize;
    m_down = (height + TileSize - 1) / TileSize;
    const std::size_t tiles = static_cast<std::size_t>(m_across) * static_cast<std::size_t>(m_down);
    // Unknown, or most of it changed (found while comparing): taken whole.
    // Only the first of a run of whole writes (a canvas changing everywhere
    // frame after frame) is looked through pixel by pixel; the others'
    // tiles count as blended until the run ends.
    const auto takeWhole = [&] {
        const bool classify = m_wholeRun == 0;
        ++m_wholeRun;
        m_width = width;
        m_height = height;
        m_unclassified = !classify;
        m_pixels.assign(pixels, pixels + count);
        FindContentTiles(pixels, classify);
        changed.assign(1, Rect{0, 0, width, height});
    };
    if (!known) {
        takeWhole();
        return;
    }

    m_changedTiles.assign(tiles, 0);
    bool any = false;
    std::size_t changedTiles = 0;
    for (std::int32_t band = 0; band < m_down; ++band) {
        const std::int32_t top = band * TileSize;
        const std::int32_t rows = std::min(TileSize, height - top);
        std::uint8_t* const flags =
            m_changedTiles.data() + static_cast<std::size_t>(band) * m_across;
        for (std::int32_t r = 0; r < rows; ++r) {
            const std::size_t at = static_cast<std::size_t>(top + r) * stride;
            const std::uint32_t* const row = pixels + at;
            const std::uint32_t* const held = m_pixels.data() + at;
            // Most rows of a still canvas are equal: one compare of the row.
            if (std::memcmp(row, held, stride * sizeof(std::uint32_t)) == 0) continue;
            for (std::int32_t tile = 0; tile < m_across; ++tile) {
                // A tile already flagged is neither compared nor counted again in its later rows.
                if (flags[tile] != 0) continue;
                const std::int32_t left = tile * TileSize;
                const auto columns = static_cast<std::size_t>(std::min(TileSize, width - left));
                if (std::memcmp(row + left, held + left, columns * sizeof(std::uint32_t)) != 0) {
                    flags[tile] = 1;
                    any = true;
                    ++changedTiles;
                }
            }
            // Past the share that goes whole the rest need not be compared.
            if (static_cast<std::int64_t>(changedTiles) * WholeShareDenominator >
                static_cast<std::int64_t>(tiles) * WholeShareNumerator) {
                // Comparing has not touched m_pixels, so stopping halfway through is fine: the
                // whole copy is replaced here.
                takeWhole();
                return;
            }
        }
    }
    // Reaching this point ends the run, so the next whole write is classified again.
    m_wholeRun = 0;
    if (!any) {
        ClassifyAfterRun();
        return;
    }

    MergeTiles(m_changedTiles, m_across, m_down, width, height, JoinedGapTiles, changed, m_open,
               m_nextOpen);
    std::int64_t changedPixels = 0;
    for (const Rect& rect : changed) {
        // Joined gap tiles are copied too; they are equal already, so the kept copy still matches
        // the texture after the upload.
        for (std::int32_t r = 0; r < rect.height; ++r) {
            const std::size_t at =
                static_cast<std::size_t>(rect.y + r) * stride + static_cast<std::size_t>(rect.x);
            std::memcpy(m_pixels.data() + at, pixels + at,
                        static_cast<std::size_t>(rect.width) * sizeof(std::uint32_t));
        }
        changedPixels += static_cast<std::int64_t>(rect.width) * rect.height;
    }
    // Runs after the copy, since the flags are read from m_pixels. While unclassified it is
    // skipped, as ClassifyAfterRun then flags the whole grid.
    for (std::int32_t y = 0; y < m_down && !m_unclassified; ++y) {
        for (std::int32_t x = 0; x < m_across; ++x) {
            const std::size_t tile = static_cast<std::size_t>(y) * m_across + x;
            if (m_changedTiles[tile] == 0) continue;
            const std::uint8_t content = TileFlags(m_pixels.data(), x, y, true);
            // Keeps a change that is still waiting for Summarise. Pixels may change without
            // altering a tile's flags, and then the rectangles stay valid.
            m_contentChanged = m_contentChanged || content != m_contentTiles[tile];
            m_contentTiles[tile] = content;
        }
    }
    ClassifyAfterRun();
    // Joined gaps can pass the share although the changed tiles did not. On a 128 x 32 canvas with
    // tiles 0 and 3 changed, 2 of 4 tiles is not over half, but the merged rectangle covers all 4.
    if (changedPixels * WholeShareDenominator >
        static_cast<std::int64_t>(count) * WholeShareNumerator) {
        changed.assign(1, Rect{0, 0, width, height});
    }
}

void CanvasShadow::ClassifyAfterRun() {
    if (!m_unclassified) return;
    FindContentTiles(m_pixels.data(), true);
    m_unclassified = false;
}

void CanvasShadow::Summarise() {
    if (!m_contentChanged) return;
    // A gap of 0 keeps empty tiles out of the rectangles to draw.
    MergeTiles(m_contentTiles, m_across, m_down, m_width, m_height, 0, m_contentRects, m_open,
               m_nextOpen);
    for (const bool solid : {true, false}) {
        m_kindTiles.resize(m_contentTiles.size());
        for (std::size_t i = 0; i < m_contentTiles.size(); ++i) {
            const std::uint8_t flags = m_contentTiles[i];
            // Empty tiles belong to neither kind, so the solid and mixed rectangles together cover
            // the content tiles exactly, without overlap.
            m_kindTiles[i] = flags != 0 && ((flags & TileSolid) != 0) == solid ? 1 : 0;
        }
        MergeTiles(m_kindTiles, m_across, m_down, m_width, m_height, 0,
                   solid ? m_solidRects : m_mixedRects, m_open, m_nextOpen);
    }
    m_partialTiles = 0;
    m_clearTiles = 0;
    for (const std::uint8_t flags : m_contentTiles) {
        m_partialTiles += (flags & TilePartial) != 0 ? 1u : 0u;
        m_clearTiles += (flags & TileClear) != 0 ? 1u : 0u;
    }
    m_contentChanged = false;
}

const std::vector<Rect>& CanvasShadow::ContentRects() {
    Summarise();
    return m_contentRects;
}

const std::vector<Rect>& CanvasShadow::SolidRects() {
    Summarise();
    return m_solidRects;
}

const std::vector<Rect>& CanvasShadow::MixedRects() {
    Summarise();
    return m_mixedRects;
}

bool CanvasShadow::ContentDrawsOpaque(bool overTransparentBlack) {
    Summarise();
    // Tiles not looked through carry TilePartial, so they make this false without a separate
    // check.
    return m_partialTiles == 0 && (overTransparentBlack || m_clearTiles == 0);
}

}  // namespace mrth::tarnwick
