// The textured fillers: texture-space plane terms, the perspective divide
// every 8 pixels (or at the span's ends), one packed coordinate stepped per
// pixel, texel-0 transparency and a shade per 8 pixels.
#include <algorithm>
#include <type_traits>

#include "tarnwick/morvith3/scene/HslLightness.h"
#include "tarnwick/morvith3/scene/SoftwareRasteriser3D.h"
#include "tarnwick/morvith3/scene/TextureProvider.h"
#include "tarnwick/morvith3/scene/TriangleSpans.h"

namespace mrth::tarnwick {
namespace {

// Maps a texture onto a triangle by turning its texture-space points into linear terms u, v and w
// over the screen, then dividing u and v by w to get a column and a row. Both public fillers
// forward to one routine, which fetches the texels, falls back to a gouraud fill when they are
// missing, and sets up the gradients once per triangle. A compile-time choice of texture size and
// transparency then draws span by span, each cut to the raster before its start values are
// computed. Column and row travel in one 32-bit word, so a single addition steps both.
constexpr std::int32_t LargeColumnLimit = 127 * 128;
// Both limits are the last column with a zero fraction: large coordinates carry 7 fraction bits,
// small ones 6.
constexpr std::int32_t SmallColumnLimit = 63 * 64;

// The product of two 32-bit values fits in 64 bits, so the multiplication cannot overflow before
// it is narrowed.
std::int32_t mulWrapped(std::int32_t a, std::int32_t b) {
    return wrapInt32(std::int64_t{a} * b);
}

// Unsigned subtraction has defined wrapping: INT32_MIN minus 1 gives INT32_MAX, where the signed
// form would be undefined.
std::int32_t subWrapped(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// (a·b − c·d) << 14 in 32 bits.
std::int32_t constantTerm(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
    return wrapInt32(std::int64_t{subWrapped(mulWrapped(a, b), mulWrapped(c, d))} * 16384);
}

// ((a·b − c·d) << shift) / zoom: the 32-bit difference widened first.
std::int32_t stepTerm(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, int shift,
                      std::int32_t zoom) {
    // Narrowing waits until after the division, so high bits of the shifted value still count. A
    // difference of 100 at shift 14 and zoom 512 gives 1638400 / 512 = 3200. zoom must not be 0;
    // fillTextured returns early in that case.
    const std::int64_t difference = subWrapped(mulWrapped(a, b), mulWrapped(c, d));
    return wrapInt32(truncatedQuotient(difference * (std::int64_t{1} << shift), zoom));
}

// A linear function of the screen position, measured from the view centre: constant + dy * perRow
// + dx * step. The unit of perStep depends on the variant, so a reader of it must know which one
// built the term.
struct PlaneTerm {
    std::int32_t constant;
    std::int32_t perRow;
    std::int32_t perStep;  // per 8 pixels or per pixel
};

// Texture coordinate of a term at a depth term: 0 where the depth's shifted
// value is 0.
std::int32_t divideTerm(std::int32_t term, std::int32_t k) {
    // With 128 x 128 textures a w of 0 to 16383 shifts down to a depth of 0, and dividing by that
    // would be undefined.
    if (k == 0) return 0;
    // The one 32-bit quotient that overflows; every other one is a plain
    // (and cheaper) 32-bit division.
    if (k == -1) return wrapInt32(-std::int64_t{term});
    return term / k;
}

// Red and blue are scaled in one multiplication, green in another; the masks drop the bits that
// fall into a neighbour. A factor up to 255 keeps the red product within 32 bits. Texel 0x804020
// at factor 128 gives 0x402010.
std::uint32_t shadeTexel(std::uint32_t texel, std::uint32_t factor) {
    return (((texel & 0xFF00FFu) * factor >> 8) & 0xFF00FFu) |
           (((texel & 0xFF00u) * factor >> 8) & 0xFF00u);
}

// Shade factors leave 0..255 through truncated steps; a wider one would
// spill into the neighbouring channel.
std::uint32_t shadeFactor(std::int64_t shadeValue) {
    // Shades are carried times 512, so the shift leaves twice the shade: 64 becomes 32768, then a
    // factor of 128, half brightness.
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(shadeValue >> 8, 0, 255));
}

// The packed coordinate's layout for 128 x 128 and 64 x 64 textures.
template <bool LowDetail>
struct TexelLayout {
    // The terms are scaled by 2^14. Shifting w by 14 makes a full texture width 16384, which is
    // 128 texels with 7 fraction bits; shifting by 12 makes the divisor four times larger and the
    // width 4096, which is 64 texels with 6.
    static constexpr int DepthShift = LowDetail ? 12 : 14;
    static constexpr std::int32_t ColumnLimit = LowDetail ? SmallColumnLimit : LargeColumnLimit;
    // The column's whole part ends up in the top bits of the word, its fraction just below. The
    // row sits at the bottom, where its whole part is already multiplied by the texture width, so
    // masking alone yields the row's offset.
    static constexpr int ColumnShift = LowDetail ? 20 : 18;
    static constexpr std::uint32_t RowMask = LowDetail ? 0xFC0u : 0x3F80u;
    static constexpr int TexelShift = LowDetail ? 26 : 25;
    // The column shift less 3, which divides a difference across 8 pixels by 8 in the same
    // operation. The mask then clears what falls below the column field, as those bits would
    // otherwise be added to the row.
    static constexpr int GroupColumnShift = LowDetail ? 17 : 15;
    static constexpr std::uint32_t GroupColumnMask = LowDetail ? 0xFFF00000u : 0xFFFC0000u;

    static std::uint32_t texel(const std::uint32_t* source, std::uint32_t packed) {
        // The index cannot leave the texture: the mask and the shift allow at most 16256 | 127 =
        // 16383 for the large size and 4032 | 63 = 4095 for the small one. Rows past the edge
        // therefore wrap round.
        return source[(packed & RowMask) | (packed >> TexelShift)];
    }
};

// count pixels from the packed coordinate, one shade for all; a texel of 0
// leaves its pixel unless the texture is opaque.
template <bool LowDetail, bool Opaque>
inline void writeTexels(std::uint32_t* out, std::int32_t count, std::uint32_t packed,
                        std::uint32_t step, std::uint32_t factor, const std::uint32_t* source,
                        std::uint32_t alphaBits) {
    // packed is a copy, so a caller that goes on after these pixels has to advance its own.
    for (std::int32_t i = 0; i < count; ++i, packed += step) {
        const std::uint32_t texel = TexelLayout<LowDetail>::texel(source, packed);
        if (Opaque || texel != 0) out[i] = alphaBits | shadeTexel(texel, factor);
    }
}

// A whole group of 8, unrolled.
template <bool LowDetail, bool Opaque>
inline void writeTexelGroup(std::uint32_t* out, std::uint32_t packed, std::uint32_t step,
                            std::uint32_t factor, const std::uint32_t* source,
                            std::uint32_t alphaBits) {
#pragma GCC unroll 8
    for (std::int32_t i = 0; i < 8; ++i, packed += step) {
        const std::uint32_t texel = TexelLayout<LowDetail>::texel(source, packed);
        if (Opaque || texel != 0) out[i] = alphaBits | shadeTexel(texel, factor);
    }
}

}  // namespace

// Divides anew for every group of 8 pixels and stores pixels with a top byte of 0xFF.
void SoftwareRasteriser3D::fillTexturedTriangle(
    std::int32_t y1, std::int32_t y2, std::int32_t y3, std::int32_t x1, std::int32_t x2,
    std::int32_t x3, std::int32_t shade1, std::int32_t shade2, std::int32_t shade3, std::int32_t px,
    std::int32_t mx, std::int32_t nx, std::int32_t py, std::int32_t my, std::int32_t ny,
    std::int32_t pz, std::int32_t mz, std::int32_t nz, std::int32_t texture) {
    fillTextured(TexturedVariant::PerspectiveEvery8, y1, y2, y3, x1, x2, x3, shade1, shade2, shade3,
                 px, mx, nx, py, my, ny, pz, mz, nz, texture);
}

// Divides only at the two ends of a span and interpolates straight between them, which is cheaper
// but bends the texture on spans with a large change of depth. Pixels are stored with a top byte
// of 0.
void SoftwareRasteriser3D::fillTexturedTriangleLinear(
    std::int32_t y1, std::int32_t y2, std::int32_t y3, std::int32_t x1, std::int32_t x2,
    std::int32_t x3, std::int32_t shade1, std::int32_t shade2, std::int32_t shade3, std::int32_t px,
    std::int32_t mx, std::int32_t nx, std::int32_t py, std::int32_t my, std::int32_t ny,
    std::int32_t pz, std::int32_t mz, std::int32_t nz, std::int32_t texture) {
    fillTextured(TexturedVariant::SpanEnds, y1, y2, y3, x1, x2, x3, shade1, shade2, shade3, px, mx,
                 nx, py, my, ny, pz, mz, nz, texture);
}

// The variant decides the unit of the terms' perStep, the top byte of the pixels and the inner
// loop; the fetch, the fallback and the shade gradients are common to both.
void SoftwareRasteriser3D::fillTextured(TexturedVariant variant, std::int32_t y1, std::int32_t y2,
                                        std::int32_t y3, std::int32_t x1, std::int32_t x2,
                                        std::int32_t x3, std::int32_t shade1, std::int32_t shade2,
                                        std::int32_t shade3, std::int32_t px, std::int32_t mx,
                                        std::int32_t nx, std::int32_t py, std::int32_t my,
                                        std::int32_t ny, std::int32_t pz, std::int32_t mz,
                                        std::int32_t nz, std::int32_t texture) {
    TextureProvider* const provider = getTextureProvider().get();
    SharedArray<std::uint32_t> texels;
    bool lowDetail = false;
    if (provider) {
        // The rasteriser's own status, cleared: one on the stack would
        // zero its call-stack frames for every triangle.
        m_textureStatus.Clear();
        texels = provider->getPixels(texture, m_textureStatus);
        lowDetail = provider->isLowDetail();
    }
    const std::int32_t size = lowDetail ? SceneTexture::SmallSize : SceneTexture::LargeSize;
    // The texel lookup has no bounds check of its own, so only an array of exactly 16384 or 4096
    // entries passes. A missing provider leaves the array empty and lands here too.
    if (texels.size() != static_cast<std::size_t>(size) * size) {
        // Not ready: gouraud in the average colour, lit by each shade.
        const std::int32_t average = provider ? provider->getAverageColour(texture) : 0;
        fillGouraudTriangle(y1, y2, y3, x1, x2, x3, multiplyHslLightness(average, shade1),
                            multiplyHslLightness(average, shade2),
                            multiplyHslLightness(average, shade3));
        return;
    }
    m_lowDetail = lowDetail;
    // provider cannot be null here: without one the size test above has already returned.
    m_textureOpaque = provider->isOpaque(texture);

    const std::int64_t dx2 = std::int64_t{x2} - x1;
    const std::int64_t dx3 = std::int64_t{x3} - x1;
    const std::int64_t dy2 = std::int64_t{y2} - y1;
    const std::int64_t dy3 = std::int64_t{y3} - y1;
    // Twice the signed area of the triangle. Zero means the corners lie on one line, and the shade
    // gradients would divide by it.
    const std::int64_t det = dx2 * dy3 - dx3 * dy2;
    if (det == 0 || m_zoom == 0) return;
    const std::int64_t ds2 = std::int64_t{shade2} - shade1;
    const std::int64_t ds3 = std::int64_t{shade3} - shade1;
    // Solves the shade plane through the three corners. For (0,0), (8,0), (0,8) with shades 0, 64,
    // 0 the determinant is 64 and this is 64 * 8 * 512 / 64 = 4096, or 8 shades a pixel; the row
    // gradient is 0.
    const std::int64_t shadePerPixel = truncatedQuotient((ds2 * dy3 - ds3 * dy2) * 512, det);
    const std::int64_t shadePerRow = truncatedQuotient((ds3 * dx2 - ds2 * dx3) * 512, det);
    const int top = topVertexIndex(y1, y2, y3);
    const std::int32_t xT = top == 0 ? x1 : top == 1 ? x2 : x3;
    const std::int32_t yT = top == 0 ? y1 : top == 1 ? y2 : y3;
    const std::int32_t shadeT = top == 0 ? shade1 : top == 1 ? shade2 : shade3;
    // Moves the top corner's shade back to row 0, column 0, so a span needs only y and start to
    // find its own. The 1 puts each pixel one step further along x than its distance from the
    // corner.
    const std::int64_t shadeAtRowZero = std::int64_t{shadeT} * 512 +
                                        (1 - std::int64_t{xT}) * shadePerPixel -
                                        std::int64_t{yT} * shadePerRow;

    // A = P − M, B = N − P.
    const std::int32_t ax = subWrapped(px, mx), ay = subWrapped(py, my), az = subWrapped(pz, mz);
    const std::int32_t bx = subWrapped(nx, px), by = subWrapped(ny, py), bz = subWrapped(nz, pz);
    // 17 is 14 plus 3: the step then covers 8 pixels. A step of 3200 per pixel becomes 25600 per
    // group, with three more bits kept through the division by zoom.
    const int stepShift = variant == TexturedVariant::PerspectiveEvery8 ? 17 : 14;
    const std::int32_t zoom = m_zoom;
    // u and v are both 0 at P, so P shows column 0, row 0. At M the ratio u / w is 1 and at N v /
    // w is 1, so the columns run from P to M and the rows from P to N.
    const PlaneTerm u{constantTerm(bx, py, px, by), stepTerm(px, bz, bx, pz, 14, zoom),
                      stepTerm(by, pz, py, bz, stepShift, zoom)};
    const PlaneTerm v{constantTerm(ax, py, px, ay), stepTerm(px, az, ax, pz, 14, zoom),
                      stepTerm(ay, pz, py, az, stepShift, zoom)};
    const PlaneTerm w{constantTerm(bx, ay, ax, by), stepTerm(ax, bz, bx, az, 14, zoom),
                      stepTerm(by, az, ay, bz, stepShift, zoom)};

    // texels holds its reference until the function returns, which keeps this raw pointer valid
    // during the drawing.
    const std::uint32_t* const source = texels.data();
    const std::uint32_t alphaBits =
        variant == TexturedVariant::PerspectiveEvery8 ? 0xFF000000u : 0u;
    const SpanBounds bounds = spanBounds();
    // Tested once for the triangle, so that rows of one lying inside the viewport can skip the
    // cut.
    const bool inside = bounds.holds(m_viewportHeight, x1, x2, x3);
    const std::int32_t centreX = m_centreX, centreY = m_centreY;
    const std::int64_t shadePerGroup = 8 * shadePerPixel;

    // The spans for one texture size and transparency, their shifts and
    // masks constants. Every value the pixel loops use is a local of the
    // span: the pixel stores could alias anything reached by reference.
    const auto drawSpans = [&](auto lowDetailTag, auto opaqueTag) {
        // The tags carry their values in their types, so each call of drawSpans below compiles a
        // loop of its own without these tests per pixel.
        constexpr bool LowDetail = decltype(lowDetailTag)::value;
        constexpr bool Opaque = decltype(opaqueTag)::value;
        using Layout = TexelLayout<LowDetail>;
        forEachTriangleSpan(
            m_viewportHeight, y1, y2, y3, x1, x2, x3,
            [&](std::int32_t y, std::int32_t start, std::int32_t end) {
                // This may move start and end, so everything derived from start must come after
                // it. A span cut on the left then begins with the shade and texel of its first
                // visible pixel.
                std::uint32_t* const pixels = bounds.row(inside, y, start, end);
                if (!pixels) return;
                const std::uint32_t* const texelsOfSpan = source;
                const std::uint32_t alpha = alphaBits;
                const std::int32_t dy = subWrapped(y, centreY);
                const std::int32_t dx = subWrapped(start, centreX);
                std::int64_t shade = shadeAtRowZero + y * shadePerRow + start * shadePerPixel;
                const std::int64_t shadeStep = shadePerGroup;
                if (variant == TexturedVariant::PerspectiveEvery8) {
                    const std::int32_t uStep = u.perStep, vStep = v.perStep, wStep = w.perStep;
                    // perStep covers 8 pixels in this variant; the shift by 3 brings it back to
                    // one pixel before multiplying by dx.
                    std::int32_t uNow = addWrapped(addWrapped(u.constant, mulWrapped(dy, u.perRow)),
                                                   mulWrapped(uStep >> 3, dx));
                    std::int32_t vNow = addWrapped(addWrapped(v.constant, mulWrapped(dy, v.perRow)),
                                                   mulWrapped(vStep >> 3, dx));
                    std::int32_t wNow = addWrapped(addWrapped(w.constant, mulWrapped(dy, w.perRow)),
                                                   mulWrapped(wStep >> 3, dx));
                    // Coordinates at each group's first pixel and at the next
                    // group's, and the division for the group after that
                    // issued before this group's pixels: they wait on it
                    // otherwise.
                    const auto at = [&](std::int32_t& column, std::int32_t& row) {
                        const std::int32_t k = wNow >> Layout::DepthShift;
                        // A column of exactly 16384, the far edge, would be shifted out of the
                        // word and show column 0; the clamp holds it at 127. The row needs no
                        // clamp, since RowMask wraps it.
                        column = std::clamp(divideTerm(uNow, k), 0, Layout::ColumnLimit);
                        row = divideTerm(vNow, k);
                        uNow = addWrapped(uNow, uStep);
                        vNow = addWrapped(vNow, vStep);
                        wNow = addWrapped(wNow, wStep);
                    };
                    std::int32_t column = 0, row = 0, nextColumn = 0, nextRow = 0;
                    // The order matters: each call of at also advances the three terms by one
                    // group, so these two give pixels 0 and 8 of the span.
                    at(column, row);
                    at(nextColumn, nextRow);
                    for (std::int32_t x = start; x < end; x += 8, shade += shadeStep) {
                        std::int32_t afterColumn = 0, afterRow = 0;
                        // The last group needs no further division. A span of 20 pixels divides at
                        // 0 and 8 before the loop, at 16 and 24 within it, and not in the group at
                        // 16, which already has 24 as its end.
                        if (end - x > 8) at(afterColumn, afterRow);
                        const std::uint32_t packed =
                            static_cast<std::uint32_t>(row) +
                            (static_cast<std::uint32_t>(column) << Layout::ColumnShift);
                        // Columns going from 1280 to 2560 give 1280 << 15, equal to 160 << 18: 160
                        // a pixel, or 1.25 texels.
                        const std::uint32_t step =
                            (static_cast<std::uint32_t>(subWrapped(nextRow, row) >> 3)) +
                            ((static_cast<std::uint32_t>(subWrapped(nextColumn, column))
                              << Layout::GroupColumnShift) &
                             Layout::GroupColumnMask);
                        const std::uint32_t factor = shadeFactor(shade);
                        // Whole groups with a count the compiler sees.
                        if (end - x >= 8) {
                            writeTexelGroup<LowDetail, Opaque>(pixels + x, packed, step, factor,
                                                               texelsOfSpan, alpha);
                        } else {
                            writeTexels<LowDetail, Opaque>(pixels + x, end - x, packed, step,
                                                           factor, texelsOfSpan, alpha);
                        }
                        column = nextColumn;
                        row = nextRow;
                        nextColumn = afterColumn;
                        nextRow = afterRow;
                    }
                    return;
                }
                const std::int32_t length = end - start;
                const std::int32_t uStart = addWrapped(
                    addWrapped(u.constant, mulWrapped(dy, u.perRow)), mulWrapped(u.perStep, dx));
                const std::int32_t vStart = addWrapped(
                    addWrapped(v.constant, mulWrapped(dy, v.perRow)), mulWrapped(v.perStep, dx));
                const std::int32_t wStart = addWrapped(
                    addWrapped(w.constant, mulWrapped(dy, w.perRow)), mulWrapped(w.perStep, dx));
                const std::int32_t kStart = wStart >> Layout::DepthShift;
                // Taken one pixel past the last, at a distance of length, so that dividing the
                // differences by length gives the step per pixel.
                const std::int32_t kEnd =
                    addWrapped(wStart, mulWrapped(w.perStep, length)) >> Layout::DepthShift;
                const std::int32_t columnStart = divideTerm(uStart, kStart);
                const std::int32_t rowStart = divideTerm(vStart, kStart);
                const std::int32_t columnEnd =
                    divideTerm(addWrapped(uStart, mulWrapped(u.perStep, length)), kEnd);
                const std::int32_t rowEnd =
                    divideTerm(addWrapped(vStart, mulWrapped(v.perStep, length)), kEnd);
                const std::int32_t columnStep =
                    wrapInt32((std::int64_t{columnEnd} - columnStart) / length);
                const std::int32_t rowStep = wrapInt32((std::int64_t{rowEnd} - rowStart) / length);
                // Columns are not clamped in this variant; the shift drops their high bits, so
                // they wrap at the texture's width.
                std::uint32_t packed =
                    static_cast<std::uint32_t>(rowStart) +
                    (static_cast<std::uint32_t>(columnStart) << Layout::ColumnShift);
                const std::uint32_t step =
                    static_cast<std::uint32_t>(rowStep) +
                    (static_cast<std::uint32_t>(columnStep) << Layout::ColumnShift);
                for (std::int32_t x = start; x < end; x += 8, shade += shadeStep) {
                    const std::int32_t count = std::min(8, end - x);
                    writeTexels<LowDetail, Opaque>(pixels + x, count, packed, step,
                                                   shadeFactor(shade), texelsOfSpan, alpha);
                    // writeTexels stepped only its own copy. The texture runs on in a straight
                    // line through the span, while the shade changes just once per 8 pixels.
                    packed += step * static_cast<std::uint32_t>(count);
                }
            });
    };
    using Yes = std::true_type;
    using No = std::false_type;
    // Four loops for the two choices; the tags must match the size that the texels were checked
    // against, as the layout's masks depend on it.
    if (lowDetail) {
        if (m_textureOpaque) {
            drawSpans(Yes{}, Yes{});
        } else {
            drawSpans(Yes{}, No{});
        }
    } else if (m_textureOpaque) {
        drawSpans(No{}, Yes{});
    } else {
        drawSpans(No{}, No{});
    }
}

}  // namespace mrth::tarnwick
