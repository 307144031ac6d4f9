// Seeds of fuzz_pix_calls (calls as in pixtestcard/PixCalls.h): each
// operation inside, across and outside a 48 x 40 raster, under narrowed,
// disjoint and restored clips, after a rebind to a smaller raster.
#include "fuzzseeds/SeedSet.h"
#include "pixtestcard/PixCalls.h"

namespace mrth::test {
namespace {

using Calls = std::vector<std::uint8_t>;

// Starts with a circle well inside the raster: centre 20, 20 and radius 12 span 8 to 32 both ways.
// Later shapes are centred outside it, on its corners or near an edge.
Calls Shapes() {
    Calls c;
    AppendPixCall(c, PixOp::FillCircle, {20, 20, 12, 0x80FF0000});
    AppendPixCall(c, PixOp::FillCircleAlpha, {-5, 38, 30, 0x00FF00, 100});
    AppendPixCall(c, PixOp::FillRing, {40, 5, 20, 6, 0xFFFFFF});
    AppendPixCall(c, PixOp::FillRingAlpha, {24, 20, 10, 10, 0x0000FF, 200});
    AppendPixCall(c, PixOp::FillSector, {24, 20, 15, 0, 16384, 0xFFFF00});
    // The two numbers before the colour fall from 40000 to 10000 here, while the sector above has
    // them rising; the last arc has both at 5000.
    AppendPixCall(c, PixOp::FillSectorAlpha, {0, 0, 60, 40000, 10000, 0xFF00FF, 90});
    AppendPixCall(c, PixOp::FillArc, {24, 20, 18, 32768, 16384, 30, 0x00FFFF});
    AppendPixCall(c, PixOp::FillArcAlpha, {47, 39, 25, 5000, 5000, 4, 0xFF8000, 254});
    return c;
}

Calls FillsAndLines() {
    Calls c;
    AppendPixCall(c, PixOp::FillRect, {-10, -10, 30, 30, 0x102030});
    AppendPixCall(c, PixOp::FillRectAlpha, {10, 5, 100, 20, 0x40C060, 96});
    AppendPixCall(c, PixOp::ClearRect, {40, 30, 20, 20});
    // A height of 70000 is far past the 40 rows and past 16 bits as well; the next gradient has
    // the other extreme, a single row.
    AppendPixCall(c, PixOp::FillGradientAlpha, {0, -3, 48, 70000, 0xFF0000, 0x0000FF, 255, 255});
    AppendPixCall(c, PixOp::FillGradient, {5, 5, 30, 1, 0xFFFF00, 0});
    AppendPixCall(c, PixOp::DrawHLine, {-5, 3, 100, 0xFFFFFF});
    // Ends exactly at the right edge, 3 + 45 = 48, on the last row, 39, whereas the line before it
    // overshoots both sides.
    AppendPixCall(c, PixOp::DrawHLineAlpha, {3, 39, 45, 0xFF00FF, 128});
    AppendPixCall(c, PixOp::DrawVLine, {47, -5, 100, 0x00FF00});
    AppendPixCall(c, PixOp::DrawVLineAlpha, {0, 10, 10, 0x0000FF, 1});
    AppendPixCall(c, PixOp::DrawLine, {-20, -7, 70, 50, 0xFF0000});
    AppendPixCall(c, PixOp::DrawLineAlpha, {47, 0, 0, 39, 0xFFFFFF, 77});
    AppendPixCall(c, PixOp::DrawRect, {2, 2, 44, 36, 0x808080});
    AppendPixCall(c, PixOp::DrawRectAlpha, {-1, 30, 60, 3, 0x00FFFF, 128});
    return c;
}

Calls PatternAndMask() {
    Calls c;
    // The last argument, 8, equals the number of pattern bytes pushed raw behind the call, so the
    // two have to change together.
    AppendPixCall(c, PixOp::FillRectPattern, {-3, 4, 60, 10, 0xFF101010, 0x80E0E0E0, 4, 1, 8});
    for (const std::uint8_t b : {1, 0, 0, 1, 0, 1, 1, 0}) c.push_back(b);
    // Three rows reaching past the raster's right edge.
    AppendPixCall(c, PixOp::DrawSpanMask, {40, 36, 3, 0, 2, 4, 20, 20, 20});
    return c;
}

// The order matters here: the clip is saved before it is narrowed to nothing, and restored after
// the raster has shrunk.
Calls Clips() {
    Calls c;
    AppendPixCall(c, PixOp::SetClip, {-5, 4, 30, 100});
    AppendPixCall(c, PixOp::SaveClip, {});
    AppendPixCall(c, PixOp::IntersectClip, {40, 0, 10, 5});  // disjoint
    AppendPixCall(c, PixOp::FillRect, {0, 0, 48, 40, 0xFF0000});
    AppendPixCall(c, PixOp::Rebind, {16, 12});
    // The saved clip dates from the 48 x 40 raster and reaches beyond the 16 x 12 one now bound.
    AppendPixCall(c, PixOp::RestoreClip, {});
    AppendPixCall(c, PixOp::FillCircle, {8, 6, 30, 0x00FF00});
    AppendPixCall(c, PixOp::ResetClip, {});
    AppendPixCall(c, PixOp::Clear, {});
    return c;
}

}  // namespace

SeedSet PixCallSeeds() {
    SeedSet seeds;
    seeds.AddRaw(Shapes());
    seeds.AddRaw(FillsAndLines());
    seeds.AddRaw(PatternAndMask());
    seeds.AddRaw(Clips());
    // Clips comes first so that the other parts run on the 16 x 12 raster it leaves bound, with
    // the clip reset. Coordinates that were inside 48 x 40 now fall outside, such as the circle
    // centred at 20, 20.
    Calls all = Clips();
    for (const Calls& part : {FillsAndLines(), PatternAndMask(), Shapes()}) {
        all.insert(all.end(), part.begin(), part.end());
    }
    seeds.AddRaw(std::move(all));
    return seeds;
}

}  // namespace mrth::test
