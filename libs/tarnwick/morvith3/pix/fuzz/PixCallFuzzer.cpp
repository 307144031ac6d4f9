// Hostile arguments through the software toolkit's fills, lines, shapes and
// clip operations (calls as bytes: tools/pixtestcard/PixCalls.h). The
// raster sits inside a sentinel-filled block; a write outside the raster
// that lands in the block rather than past it stops the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/SharedArray.h"
#include "pixtestcard/PixCalls.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"

namespace {

constexpr std::int32_t MaxWidth = 48;
constexpr std::int32_t MaxHeight = 40;
constexpr std::size_t GuardPixels = 256;
constexpr std::uint32_t Sentinel = 0x5EB71A11u;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t rasterPixels = std::size_t{MaxWidth} * MaxHeight;
    const auto block =
        mrth::SharedArray<std::uint32_t>::Make(GuardPixels + rasterPixels + GuardPixels, Sentinel);
    const auto raster = block.Slice(GuardPixels, rasterPixels);
    {
        mrth::tarnwick::SoftwarePixToolkit toolkit(raster, MaxWidth, MaxHeight);
        (void)mrth::test::RunPixCalls(toolkit, std::span<const std::uint8_t>(data, size), raster,
                                      MaxWidth, MaxHeight);
    }
    for (std::size_t i = 0; i < GuardPixels; ++i) {
        if (block[i] != Sentinel || block[GuardPixels + rasterPixels + i] != Sentinel) std::abort();
    }
    return 0;
}
