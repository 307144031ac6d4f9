#pragma once
// Toolkit calls as bytes, for the toolkit's fuzz target and its seeds. A
// call is an opcode byte and its arguments as little-endian 32-bit words;
// a pattern fill adds its pattern bytes and a span mask its two arrays,
// each counted by its last argument.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "core/SharedArray.h"
#include "tarnwick/morvith3/pix/PixToolkit.h"

namespace mrth::test {

enum class PixOp : std::uint8_t {
    Clear,
    ClearRect,          // x y w h
    FillRectAlpha,      // x y w h rgb alpha
    FillRect,           // x y w h rgb
    FillGradientAlpha,  // x y w h top bottom topAlpha bottomAlpha
    FillRectPattern,    // x y w h argb0 argb1 patternWidth blend byteCount, bytes
    DrawHLine,          // x y w rgb
    DrawHLineAlpha,     // x y w rgb alpha
    DrawVLine,          // x y h rgb
    DrawVLineAlpha,     // x y h rgb alpha
    DrawLine,           // x0 y0 x1 y1 rgb
    DrawLineAlpha,      // x0 y0 x1 y1 rgb alpha
    FillCircle,         // cx cy r argb
    FillCircleAlpha,    // cx cy r rgb alpha
    FillRing,           // cx cy r thickness argb
    FillRingAlpha,      // cx cy r thickness rgb alpha
    FillSector,         // cx cy r start end argb
    FillSectorAlpha,    // cx cy r start end rgb alpha
    FillArc,            // cx cy r start end thickness argb
    FillArcAlpha,       // cx cy r start end thickness rgb alpha
    SetClip,            // left top right bottom
    IntersectClip,      // left top right bottom
    SaveClip,           // (GetClip into the runner's one record)
    RestoreClip,        // (that record)
    ResetClip,
    FillGradient,   // x y w h top bottom
    DrawRect,       // x y w h rgb
    DrawRectAlpha,  // x y w h rgb alpha
    DrawSpanMask,   // x y rowCount, starts, lengths
    Rebind,         // width height (within the largest raster)
    Count
};

// The opcode, then each argument's low 32 bits (colours may be written as
// unsigned, offsets as negative). A span mask's arrays may follow as more
// arguments; a pattern's bytes are pushed after the call.
void AppendPixCall(std::vector<std::uint8_t>& out, PixOp op,
                   std::initializer_list<std::int64_t> arguments);

// Runs calls from bytes until they end or a call is cut short. Rebind
// binds the toolkit to the first width x height pixels of raster, which
// holds maxWidth x maxHeight. Returns the number of calls run.
std::size_t RunPixCalls(tarnwick::PixToolkit& toolkit, std::span<const std::uint8_t> bytes,
                        const SharedArray<std::uint32_t>& raster, std::int32_t maxWidth,
                        std::int32_t maxHeight);

}  // namespace mrth::test
