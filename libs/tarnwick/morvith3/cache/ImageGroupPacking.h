#pragma once
// Image groups (kind 3) as the cache worker keeps them: every PNG level
// decoded to RGBA once, on download, instead of on every use.

#include <cstdint>
#include <span>
#include <vector>

namespace mrth::tarnwick {

// Input: an image count C (byte); per image a level count (byte) and that
// many PNG files, each as a length (int) and its bytes.
// Output: the level count M (byte), the width W and height H (ints) of the
// first image's level 0, then every image's M levels, level l being
// (W >> l) x (H >> l) x 4 RGBA bytes.
// The first image fixes W, H and M; an image with another level count or
// level size, a PNG that does not decode, levels past one cache image's
// pixel budget in all (PngLimitsFor), or input that ends early stops the
// packing there: the output holds the images before it (empty when the first
// one fails).
[[nodiscard]] std::vector<std::uint8_t> packImageGroup(std::span<const std::uint8_t> data);

}  // namespace mrth::tarnwick
