// The software triangle fillers at 765 x 503, each beside a plain loop over
// the same spans in the same run: flat beside plain row stores; gouraud
// (block and per-pixel colours) beside a loop doing the same colour
// interpolation and palette lookup; the perspective-textured filler (slot 9)
// over a 128 x 128 texture beside a loop doing the same divide every 8
// pixels, packed texel stepping, fetch and shade. The references start from
// the triangle's spans and plane terms worked out before timing, and are
// checked once to give the filler's pixels. Triangles of about 10, 100 and
// 10,000 pixels (right triangles with legs 5, 15 and 142). Figures in
// triangles/s and Mpixel/s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/TextureRecordWriter.h"
#include "core/SharedArray.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/SoftwareRasteriser3D.h"
#include "tarnwick/morvith3/scene/TextureProvider.h"
#include "tarnwick/morvith3/scene/TriangleSpans.h"

namespace {

using mrth::SharedArray;
using mrth::tarnwick::Rasteriser3D;
using mrth::tarnwick::SoftwareRasteriser3D;
using mrth::tarnwick::topVertexIndex;

constexpr std::int32_t Width = 765, Height = 503;
// The right-angled corner. With the longest leg, 142, the triangle reaches column 442 and row 342,
// well inside the raster, so no run is clipped at an edge.
constexpr std::int32_t Left = 300, Top = 200;

// The two gouraud entries lead to the same draw call. What sets them apart is whether the caller
// has called clearBlockColours on the rasteriser first.
enum class Filler { Flat, GouraudBlock, GouraudPixel, Textured };

struct Bench {
    // Must stay declared before rasteriser, whose initialiser takes this array. Members are
    // initialised in the order of declaration.
    SharedArray<std::uint32_t> pixels =
        SharedArray<std::uint32_t>::Make(static_cast<std::size_t>(Width) * Height);
    SoftwareRasteriser3D rasteriser{pixels, Width, Height};

    // Kept winding: (0,0), (0,leg), (leg,0) from the corner.
    void draw(Filler filler, std::int32_t leg) {
        // A leg of 5 gives the corners (300,200), (300,205) and (305,200). The fill calls take the
        // three y values first and then the three x values.
        const std::int32_t y1 = Top, y2 = Top + leg, y3 = Top;
        const std::int32_t x1 = Left, x2 = Left, x3 = Left + leg;
        switch (filler) {
            case Filler::Flat:
                // Any non-zero colour would do for spans(), which takes a zero pixel as not
                // covered. The plain loops store this same value, so their pixels can be compared.
                rasteriser.fillFlatTriangle(y1, y2, y3, x1, x2, x3, 0xFF808080u);
                break;
            case Filler::GouraudBlock:
            case Filler::GouraudPixel:
                // The three colours are repeated in Hsl, from which the reference builds its
                // plane. Change both together or the pixel check fails.
                rasteriser.fillGouraudTriangle(y1, y2, y3, x1, x2, x3, 0x1020, 0x5A40, 0x9C7F);
                break;
            case Filler::Textured: {
                // The texture's corner points P, M and N are passed as three x values, three y
                // values and three depths. P lies at the triangle's own corner at a depth equal to
                // the zoom, M is 128 to the right and 40 deeper, N is 128 down and 20 deeper. The
                // unequal depths make the per-pixel steps vary across the triangle. The
                // TexturedSpans constructor repeats these points and Shades repeats 100, 60, 120.
                const std::int32_t z = rasteriser.getZoom();
                const std::int32_t px = Left - rasteriser.m_centreX,
                                   py = Top - rasteriser.m_centreY;
                rasteriser.fillTexturedTriangle(y1, y2, y3, x1, x2, x3, 100, 60, 120, px, px + 128,
                                                px, py, py, py + 128, z, z + 40, z + 20, 0);
                break;
            }
        }
    }

    // Spans of the triangle as drawn: (row offset, start, length).
    std::vector<std::array<std::int32_t, 3>> spans(std::int32_t leg) {
        // Finds the spans by drawing the flat triangle on a cleared raster and reading it back.
        // The flat triangle is left in the buffer, so callers that compare pixels afterwards must
        // copy it or clear it.
        std::fill(pixels.begin(), pixels.end(), 0u);
        draw(Filler::Flat, leg);
        std::vector<std::array<std::int32_t, 3>> out;
        for (std::int32_t y = 0; y < Height; ++y) {
            // first stays at -1 until a covered pixel is met. Counting covered pixels gives the
            // length because a triangle's row has no gaps.
            std::int32_t first = -1, count = 0;
            for (std::int32_t x = 0; x < Width; ++x) {
                if (pixels[static_cast<std::size_t>(y * Width + x)] == 0) continue;
                if (first < 0) first = x;
                ++count;
            }
            // Rows without pixels are left out. For leg 5 the first entry is {153000, 300, 5}, as
            // row 200 starts at 200 * 765.
            if (count > 0) out.push_back({y * Width, first, count});
        }
        return out;
    }
};

// All the texture records go under the first number 0, and the second counts up from 0 with the
// size of the list.
std::vector<mrth::test::ConfigFile> SampleTextureFiles() {
    std::vector<mrth::test::ConfigFile> files;
    for (const auto& record : mrth::test::SampleTextures())
        files.push_back(
            {0, static_cast<std::int32_t>(files.size()), mrth::test::EncodeTextureRecord(record)});
    return files;
}

// The other way round from the textures: each sprite has its own first number, counting up from
// SampleTextureSpriteFirstId, and 0 as the second.
std::vector<mrth::test::ConfigFile> SampleSpriteFiles() {
    std::vector<mrth::test::ConfigFile> files;
    std::int32_t id = mrth::test::SampleTextureSpriteFirstId;
    for (const auto& layout : mrth::test::SampleTextureSprites())
        files.push_back({id++, 0, mrth::test::EncodeSpriteArchive(layout)});
    return files;
}

std::shared_ptr<mrth::tarnwick::TextureProvider> SampleProvider() {
    // Static, so the samples are encoded once and the archives last until the program ends. Each
    // call still makes a new provider over them.
    static mrth::test::InMemoryArchive textures(SampleTextureFiles(), 9, {});
    static mrth::test::InMemoryArchive sprites(SampleSpriteFiles(), 8, {});
    return std::make_shared<mrth::tarnwick::TextureProvider>(textures.archive(), sprites.archive(),
                                                             20, 1.0, 128);
}

void Count(benchmark::State& state, std::size_t pixelsPerTriangle) {
    const auto iterations = static_cast<double>(state.iterations());
    // kIsRate divides the value by the elapsed time when the run is reported, so the totals go in
    // undivided. 1000 triangles of 15 pixels enter Mpixel/s as 0.015. The plain pixels counter is
    // shown as it is.
    state.counters["triangles/s"] = benchmark::Counter(iterations, benchmark::Counter::kIsRate);
    state.counters["Mpixel/s"] = benchmark::Counter(
        iterations * static_cast<double>(pixelsPerTriangle) / 1e6, benchmark::Counter::kIsRate);
    state.counters["pixels"] = static_cast<double>(pixelsPerTriangle);
}

// Redraws the flat triangle through spans(), which overwrites the raster, so it belongs outside
// the timed loop and after any pixel comparison.
std::size_t PixelCount(Bench& bench, std::int32_t leg) {
    std::size_t total = 0;
    for (const auto& span : bench.spans(leg)) total += static_cast<std::size_t>(span[2]);
    return total;
}

void BM_Filler(benchmark::State& state, Filler filler) {
    Rasteriser3D::setBrightness(0.8);
    if (filler == Filler::Textured) Rasteriser3D::setTextureProvider(SampleProvider());
    Bench bench;
    // Switches this rasteriser from one colour per block to one per pixel. It has to come before
    // the first gouraud draw.
    if (filler == Filler::GouraudPixel) bench.rasteriser.clearBlockColours();
    const auto leg = static_cast<std::int32_t>(state.range(0));
    // The count is the flat triangle's coverage whichever filler is timed, so a pixel that a
    // filler passes over within the triangle is still counted.
    const std::size_t count = PixelCount(bench, leg);
    for (auto _ : state) {
        bench.draw(filler, leg);
        benchmark::DoNotOptimize(bench.pixels.data());
        // Makes the compiler take the raster as read, so it cannot drop stores that the next pass
        // overwrites with the same values.
        benchmark::ClobberMemory();
    }
    Count(state, count);
    // The provider is a static setting of Rasteriser3D and would otherwise carry over into the
    // benchmarks that run next.
    Rasteriser3D::setTextureProvider(nullptr);
}

// The triangle's corners as Bench::draw gives them, top first of the three
// only when strictly higher.
struct Corners {
    std::int32_t x[3], y[3];
    explicit Corners(std::int32_t leg) : x{Left, Left, Left + leg}, y{Top, Top + leg, Top} {}
    int top() const { return topVertexIndex(y[0], y[1], y[2]); }
    // Twice the signed area, worked out in 64 bits. A leg of 5 gives 0 * 0 - 5 * 5 = -25. Plane
    // divides by it, so the leg must not be 0.
    std::int64_t det() const {
        return (std::int64_t{x[1]} - x[0]) * (std::int64_t{y[2]} - y[0]) -
               (std::int64_t{x[2]} - x[0]) * (std::int64_t{y[1]} - y[0]);
    }
};

// A value given at the corners, as a plane in 8.8 (gouraud colour) or 7.9
// (texture shade): its step per pixel and per row, and its value at row 0
// for the pixel left of column 0 (each pixel takes the value one right).
struct Plane {
    std::int64_t perPixel, perRow, rowZero;
    Plane(const Corners& c, const std::int32_t (&value)[3], std::int64_t scale) {
        const std::int64_t d2 = std::int64_t{value[1]} - value[0];
        const std::int64_t d3 = std::int64_t{value[2]} - value[0];
        const std::int64_t dx2 = std::int64_t{c.x[1]} - c.x[0], dx3 = std::int64_t{c.x[2]} - c.x[0];
        const std::int64_t dy2 = std::int64_t{c.y[1]} - c.y[0], dy3 = std::int64_t{c.y[2]} - c.y[0];
        // Scaled before the division to keep the fraction, which then truncates toward zero. For
        // Shades and leg 5, d2 is -40 and d3 is 20, so perPixel is -100 * 512 / -25 = 2048, or 4
        // shades a pixel, and perRow is 200 * 512 / -25 = -4096, or 8 shades less a row.
        perPixel = (d2 * dy3 - d3 * dy2) * scale / c.det();
        perRow = (d3 * dx2 - d2 * dx3) * scale / c.det();
        const int t = c.top();
        // Carries the plane back from the top corner to row 0. The 1 in (1 - x) is the shift by
        // one pixel: at() for the corner itself gives the corner's value plus one perPixel.
        rowZero = std::int64_t{value[t]} * scale + (1 - std::int64_t{c.x[t]}) * perPixel -
                  std::int64_t{c.y[t]} * perRow;
    }
    std::int64_t at(std::int32_t y, std::int32_t x) const {
        return rowZero + y * perRow + x * perPixel;
    }
};

// The corner colours that Bench::draw passes, in the same corner order.
constexpr std::int32_t Hsl[3] = {0x1020, 0x5A40, 0x9C7F};
constexpr std::int32_t Shades[3] = {100, 60, 120};

// The reference: the same spans stored by a plain loop.
void BM_RowStores(benchmark::State& state) {
    Bench bench;
    const auto spans = bench.spans(static_cast<std::int32_t>(state.range(0)));
    std::size_t count = 0;
    for (const auto& span : spans) count += static_cast<std::size_t>(span[2]);
    // Fetched once before timing, so the loop below measures the stores alone.
    std::uint32_t* const pixels = bench.pixels.data();
    for (auto _ : state) {
        for (const auto& span : spans) {
            // span[0] is the offset of the row and span[1] the column within it, so the sum points
            // at the first covered pixel.
            std::uint32_t* row = pixels + span[0] + span[1];
            for (std::int32_t i = 0; i < span[2]; ++i) row[i] = 0xFF808080u;
        }
        benchmark::DoNotOptimize(pixels);
        benchmark::ClobberMemory();
    }
    Count(state, count);
}

// The whole job by a plain loop: the same triangle from its corners, sorted
// top to bottom, each edge's x in 18.14 from its slope by a division, each
// row's span between the two edges filled pixel by pixel, rows and columns
// kept to the raster. Checked once to give the filler's pixels.
void PlainFlatTriangle(std::uint32_t* pixels, const std::int32_t (&xs)[3],
                       const std::int32_t (&ys)[3], std::uint32_t colour) {
    std::int32_t order[3] = {0, 1, 2};
    // Sorts indices and not the corners, so each x stays with its y. Two of these corners share
    // the top row, and either order of them gives the same spans.
    std::sort(order, order + 3, [&](std::int32_t a, std::int32_t b) { return ys[a] < ys[b]; });
    const std::int32_t top = order[0], mid = order[1], bottom = order[2];
    const auto slope = [&](std::int32_t from, std::int32_t to) -> std::int64_t {
        // Keeps a level edge from dividing by zero. The 0 never shapes a row: with a level upper
        // edge every row takes the lower one, with a level lower edge every row takes the upper
        // one, and a triangle with no height has no rows.
        if (ys[to] == ys[from]) return 0;
        return (std::int64_t{xs[to] - xs[from]} << 14) / (ys[to] - ys[from]);
    };
    const auto edgeAt = [&](std::int32_t from, std::int64_t step, std::int32_t y) {
        return (std::int64_t{xs[from]} << 14) + (y - ys[from]) * step;
    };
    const std::int64_t longSlope = slope(top, bottom);
    const std::int64_t upperSlope = slope(top, mid);
    const std::int64_t lowerSlope = slope(mid, bottom);
    // The bottom row is left out. For leg 5 the rows run from 200 to 204, and the slanted edge
    // moves one pixel left on each, giving 5, 4, 3, 2 and 1 pixels, 15 in all.
    for (std::int32_t y = std::max(ys[top], 0); y < std::min(ys[bottom], Height); ++y) {
        const std::int64_t a = edgeAt(top, longSlope, y);
        // The long edge bounds every row. The other bound changes from the upper to the lower edge
        // at the middle corner's row.
        const std::int64_t b = y < ys[mid] ? edgeAt(top, upperSlope, y) : edgeAt(mid, lowerSlope, y);
        // The long edge can lie on either side, so the smaller x is the start and the larger the
        // end. The end column is not filled, so an edge shared by two triangles is drawn once.
        const auto start = static_cast<std::int32_t>(std::max<std::int64_t>(std::min(a, b) >> 14, 0));
        const auto end =
            static_cast<std::int32_t>(std::min<std::int64_t>(std::max(a, b) >> 14, Width));
        std::uint32_t* const row = pixels + static_cast<std::size_t>(y) * Width;
        for (std::int32_t x = start; x < end; ++x) row[x] = colour;
    }
}

void BM_PlainFlatTriangle(benchmark::State& state) {
    const auto leg = static_cast<std::int32_t>(state.range(0));
    const Corners corners(leg);
    Bench bench;
    const auto spans = bench.spans(leg);
    // spans() has just left the filler's flat triangle in the raster. It must be copied before the
    // next fill wipes it.
    std::vector<std::uint32_t> filler(bench.pixels.begin(), bench.pixels.end());
    std::uint32_t* const pixels = bench.pixels.data();
    std::fill(bench.pixels.begin(), bench.pixels.end(), 0u);
    PlainFlatTriangle(pixels, corners.x, corners.y, 0xFF808080u);
    // Compares the entire raster, so a pixel stored outside the triangle fails the check as well
    // as a missing one.
    if (!std::equal(filler.begin(), filler.end(), bench.pixels.begin())) {
        state.SkipWithError("the plain loop's pixels differ from the filler's");
        return;
    }
    // Through a volatile pointer, as the filler takes its corners at run time.
    const Corners* volatile source = &corners;
    std::size_t count = 0;
    for (const auto& span : spans) count += static_cast<std::size_t>(span[2]);
    for (auto _ : state) {
        // The volatile pointer is read again on each pass, so the compiler cannot work out the
        // slopes and spans for known corners ahead of the loop.
        const Corners& c = *source;
        PlainFlatTriangle(pixels, c.x, c.y, 0xFF808080u);
        benchmark::DoNotOptimize(pixels);
        benchmark::ClobberMemory();
    }
    Count(state, count);
}

// The same spans, each pixel's colour interpolated and looked up in the
// palette, once for every four pixels with block colours.
void GouraudSpans(std::uint32_t* pixels, const std::vector<std::array<std::int32_t, 3>>& spans,
                  const Plane& colour, bool blocks) {
    const std::uint32_t* const palette = Rasteriser3D::getHslPalette();
    const auto lookup = [palette](std::int64_t value) {
        // The shift drops the 8 fraction bits. The clamp keeps the index within 0 to 65535 where
        // the plane runs past its corner values near an edge.
        return palette[std::clamp<std::int64_t>(value >> 8, 0, 65535)];
    };
    const std::int64_t step = blocks ? 4 * colour.perPixel : colour.perPixel;
    for (const auto [rowOffset, start, length] : spans) {
        std::uint32_t* const row = pixels + rowOffset + start;
        // Dividing the row offset by the width gives back the row: 153000 / 765 = 200. The value
        // is worked out afresh for each span, so no rounding builds up from row to row.
        std::int64_t value = colour.at(rowOffset / Width, start);
        if (!blocks) {
            for (std::int32_t i = 0; i < length; ++i, value += step) row[i] = lookup(value);
            continue;
        }
        // Blocks are counted from the start of the span, not from column 0. A span of 5 takes one
        // colour for pixels 0 to 3 and a second for pixel 4 alone, where the inner loop's bound
        // cuts the block short.
        for (std::int32_t i = 0; i < length; i += 4, value += step) {
            const std::uint32_t c = lookup(value);
            for (std::int32_t j = i; j < std::min(i + 4, length); ++j) row[j] = c;
        }
    }
}

bool SamePixels(benchmark::State& state, const Bench& ours, const Bench& reference) {
    if (std::equal(ours.pixels.begin(), ours.pixels.end(), reference.pixels.begin())) return true;
    // Marks the run as failed with this message. The caller must then leave out the timed loop and
    // the counters.
    state.SkipWithError("the reference's pixels differ from the filler's");
    return false;
}

void BM_GouraudSpans(benchmark::State& state, bool blocks) {
    Rasteriser3D::setBrightness(0.8);
    const auto leg = static_cast<std::int32_t>(state.range(0));
    Bench ours, reference;
    // Only the rasteriser whose gouraud pixels are compared needs the switch. The other one draws
    // nothing but flat triangles, to find spans.
    if (!blocks) ours.rasteriser.clearBlockColours();
    const auto spans = reference.spans(leg);
    std::fill(ours.pixels.begin(), ours.pixels.end(), 0u);
    // GouraudBlock serves for both modes, since draw treats the two alike and the mode was set on
    // the rasteriser above.
    ours.draw(Filler::GouraudBlock, leg);
    const Corners corners(leg);
    const Plane colour(corners, Hsl, 256);
    std::uint32_t* const pixels = reference.pixels.data();
    // Clears away the flat triangle that spans() left, so that a pixel the plain loop misses shows
    // up as a difference.
    std::fill(reference.pixels.begin(), reference.pixels.end(), 0u);
    GouraudSpans(pixels, spans, colour, blocks);
    if (!SamePixels(state, ours, reference)) return;
    for (auto _ : state) {
        GouraudSpans(pixels, spans, colour, blocks);
        benchmark::DoNotOptimize(pixels);
        benchmark::ClobberMemory();
    }
    // Draws over the raster again, so it has to wait until the check and the timing are over.
    Count(state, PixelCount(reference, leg));
}

// The textured filler's per-span and per-pixel work as a plain loop: u, v
// and the depth w stepped across the span, the divide every 8 pixels, the
// packed row and column stepped per pixel, texel 0 left out, one shade for
// each 8 pixels.
struct TexturedSpans {
    // One quantity that is linear over the screen: its value at the raster's centre, its step per
    // row and its step for 8 pixels.
    struct Term {
        std::int32_t constant, perRow, perGroup;
    };
    Term u{}, v{}, w{};
    std::int32_t centreX = 0, centreY = 0;
    Plane shade;
    const std::uint32_t* texels = nullptr;
    bool opaque = false;

    // Keeps the low 32 bits, so 2147483648 becomes -2147483648. Going through 64 bits and unsigned
    // gives the wrapped result without a signed overflow.
    static std::int32_t wrap(std::int64_t value) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }
    static std::int32_t divide(std::int32_t term, std::int32_t k) {
        // A zero divisor gives 0. -1 is treated apart because the lowest 32-bit value divided by
        // -1 does not fit in 32 bits.
        if (k == 0) return 0;
        return k == -1 ? wrap(-std::int64_t{term}) : term / k;
    }
    // ((a·b − c·d) << shift) / zoom, the difference in 32 bits first.
    static std::int32_t step(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                             int shift, std::int32_t zoom) {
        const std::int64_t difference = wrap(wrap(std::int64_t{a} * b) - wrap(std::int64_t{c} * d));
        // Multiplies by a power of two where a shift would do the same, then divides in 64 bits,
        // truncating toward zero. Only the final quotient is cut to 32 bits.
        return wrap(difference * (std::int64_t{1} << shift) / zoom);
    }
    static std::int32_t constant(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
        // Wraps each product and the difference before scaling by 16384, which is the same as the
        // shift of 14 used for the row steps.
        return wrap(std::int64_t{wrap(wrap(std::int64_t{a} * b) - wrap(std::int64_t{c} * d))} *
                    16384);
    }

    // P, M, N as Bench::draw passes them.
    TexturedSpans(const Corners& corners, const Rasteriser3D& rasteriser, const std::uint32_t* t,
                  bool textureOpaque)
        : centreX(rasteriser.m_centreX),
          centreY(rasteriser.m_centreY),
          shade(corners, Shades, 512),
          texels(t),
          opaque(textureOpaque) {
        const std::int32_t z = rasteriser.getZoom();
        const std::int32_t px = Left - centreX, py = Top - centreY, pz = z;
        const std::int32_t mx = px + 128, my = py, mz = z + 40;
        const std::int32_t nx = px, ny = py + 128, nz = z + 20;
        // a runs from M to P and b from P to N. With the points above a is (-128, 0, -40) and b is
        // (0, 128, 20), whatever the zoom.
        const std::int32_t ax = px - mx, ay = py - my, az = pz - mz;
        const std::int32_t bx = nx - px, by = ny - py, bz = nz - pz;
        // Each term comes from a cross product: P with b for u, P with a for v, a with b for w.
        // The step for 8 pixels is shifted by 17 and not 14, which multiplies it by 8. For w the
        // constant is (0 * 0 + 128 * 128) * 16384, or 268435456.
        u = {constant(bx, py, px, by), step(px, bz, bx, pz, 14, z), step(by, pz, py, bz, 17, z)};
        v = {constant(ax, py, px, ay), step(px, az, ax, pz, 14, z), step(ay, pz, py, az, 17, z)};
        w = {constant(bx, ay, ax, by), step(ax, bz, bx, az, 14, z), step(by, az, ay, bz, 17, z)};
    }

    void draw(std::uint32_t* pixels, const std::vector<std::array<std::int32_t, 3>>& spans) const {
        for (const auto [rowOffset, start, length] : spans) {
            const std::int32_t y = rowOffset / Width, end = start + length;
            std::uint32_t* const row = pixels + rowOffset;
            // The terms are given from the raster's centre, so the row and column are measured
            // from there.
            const std::int32_t dy = y - centreY, dx = start - centreX;
            // In 32 bits, wrapping.
            const auto startOf = [dy, dx](const Term& t) {
                // perGroup >> 3 is the step for one pixel. It rounds down, so up to 7/8 of a unit
                // is lost for each pixel from the centre. The filler's pixels depend on this
                // rounding, so a more exact product would not match.
                return static_cast<std::uint32_t>(t.constant) +
                       static_cast<std::uint32_t>(dy) * static_cast<std::uint32_t>(t.perRow) +
                       static_cast<std::uint32_t>(t.perGroup >> 3) * static_cast<std::uint32_t>(dx);
            };
            std::uint32_t uNow = startOf(u), vNow = startOf(v), wNow = startOf(w);
            // Dropping 14 bits from w while u and v keep theirs leaves the quotients with a
            // texel's position times 128.
            std::int32_t k = static_cast<std::int32_t>(wNow) >> 14;
            // 16256 is 127 * 128, the last column of a 128-wide texture. The row needs no clamp
            // here because the mask at the fetch wraps it to 128 rows.
            std::int32_t column = std::clamp(divide(static_cast<std::int32_t>(uNow), k), 0, 16256);
            std::int32_t texelRow = divide(static_cast<std::int32_t>(vNow), k);
            std::int64_t shadeNow = shade.at(y, start);
            for (std::int32_t x = start; x < end; x += 8, shadeNow += 8 * shade.perPixel) {
                // Steps to the far end of the group before dividing, so the texture position is
                // exact at both ends and a straight line between them. The last group also aims a
                // full 8 pixels ahead, even when the span ends sooner.
                uNow += static_cast<std::uint32_t>(u.perGroup);
                vNow += static_cast<std::uint32_t>(v.perGroup);
                wNow += static_cast<std::uint32_t>(w.perGroup);
                k = static_cast<std::int32_t>(wNow) >> 14;
                const std::int32_t nextColumn =
                    std::clamp(divide(static_cast<std::int32_t>(uNow), k), 0, 16256);
                const std::int32_t nextRow = divide(static_cast<std::int32_t>(vNow), k);
                // Puts both positions in one word. The column's whole part lands in the top 7 bits
                // and the row's in bits 7 to 13. Column 5 is 640 and row 3 is 384: the fetch then
                // reads 384 | 5 = 389, which is 3 * 128 + 5.
                auto packed = static_cast<std::uint32_t>(texelRow) +
                              (static_cast<std::uint32_t>(column) << 18);
                // An eighth of the way to the next position, packed alike. The column difference
                // is shifted by 15, which is 18 less 3, so a move of 8 columns, 1024, adds 1 to
                // the top 7 bits at each pixel. The mask clears what falls below bit 18, which
                // would otherwise leak into the row.
                const std::uint32_t stepPacked =
                    static_cast<std::uint32_t>(
                        static_cast<std::int32_t>(static_cast<std::uint32_t>(nextRow) -
                                                  static_cast<std::uint32_t>(texelRow)) >>
                        3) +
                    ((static_cast<std::uint32_t>(nextColumn) - static_cast<std::uint32_t>(column))
                         << 15 &
                     0xFFFC0000u);
                // The shade has 9 fraction bits and only 8 are dropped, so the factor is twice the
                // shade: 100 becomes 200. It is taken once, at the start of the group.
                const auto factor =
                    static_cast<std::uint32_t>(std::clamp<std::int64_t>(shadeNow >> 8, 0, 255));
                for (std::int32_t i = x; i < std::min(x + 8, end); ++i, packed += stepPacked) {
                    const std::uint32_t texel = texels[(packed & 0x3F80u) | (packed >> 25)];
                    // Leaves the pixel as it was. For an opaque texture the test is skipped and
                    // texel 0 is stored as black.
                    if (!opaque && texel == 0) continue;
                    // Red and blue are scaled in one multiplication and green in another, so that
                    // the products have room and do not run into each other. A channel of 128 with
                    // factor 200 gives 128 * 200 / 256 = 100. The top byte is always set to 0xFF.
                    row[i] = 0xFF000000u | (((texel & 0xFF00FFu) * factor >> 8) & 0xFF00FFu) |
                             (((texel & 0xFF00u) * factor >> 8) & 0xFF00u);
                }
                // The far end of this group is the near end of the next, so each group after the
                // first needs only one new pair of divisions.
                column = nextColumn;
                texelRow = nextRow;
            }
        }
    }
};

void BM_TexturedSpans(benchmark::State& state) {
    Rasteriser3D::setBrightness(0.8);
    Rasteriser3D::setTextureProvider(SampleProvider());
    const auto leg = static_cast<std::int32_t>(state.range(0));
    Bench ours, reference;
    const auto spans = reference.spans(leg);
    std::fill(ours.pixels.begin(), ours.pixels.end(), 0u);
    ours.draw(Filler::Textured, leg);
    auto& provider = *Rasteriser3D::getTextureProvider();
    mrth::ErrorStatus status;
    const SharedArray<std::uint32_t> texels = provider.getPixels(0, status);
    // Keeps only a pointer to the texels, so the array above must outlive it. The corners are used
    // during construction alone and may be a temporary.
    const TexturedSpans textured(Corners(leg), ours.rasteriser, texels.data(),
                                 provider.isOpaque(0));
    std::uint32_t* const pixels = reference.pixels.data();
    std::fill(reference.pixels.begin(), reference.pixels.end(), 0u);
    textured.draw(pixels, spans);
    // Wraps the timing in the condition, with no early return, so that the provider is cleared
    // below whether or not the check passes.
    if (SamePixels(state, ours, reference)) {
        for (auto _ : state) {
            textured.draw(pixels, spans);
            benchmark::DoNotOptimize(pixels);
            benchmark::ClobberMemory();
        }
        Count(state, PixelCount(reference, leg));
    }
    Rasteriser3D::setTextureProvider(nullptr);
}

void Legs(benchmark::internal::Benchmark* b) {
    // By the plain loop's rule a leg of n covers n * (n + 1) / 2 pixels: 15, 120 and 10153.
    b->Arg(5)->Arg(15)->Arg(142);
}

BENCHMARK(BM_RowStores)->Apply(Legs);
BENCHMARK(BM_PlainFlatTriangle)->Apply(Legs);
// The name after the function becomes part of the benchmark's name, and the last argument is
// passed on after state.
BENCHMARK_CAPTURE(BM_Filler, Flat, Filler::Flat)->Apply(Legs);
BENCHMARK_CAPTURE(BM_Filler, GouraudBlock, Filler::GouraudBlock)->Apply(Legs);
BENCHMARK_CAPTURE(BM_Filler, GouraudPixel, Filler::GouraudPixel)->Apply(Legs);
BENCHMARK_CAPTURE(BM_Filler, Textured, Filler::Textured)->Apply(Legs);
BENCHMARK_CAPTURE(BM_GouraudSpans, Block, true)->Apply(Legs);
BENCHMARK_CAPTURE(BM_GouraudSpans, Pixel, false)->Apply(Legs);
BENCHMARK(BM_TexturedSpans)->Apply(Legs);

}  // namespace

BENCHMARK_MAIN();
