#pragma once
// The builder's sample region, floors and locations, seen through the
// software scene renderer from a few fixed cameras.

#include <cstdint>
#include <vector>

namespace mrth::test {

// The cameras of the golden views: high over the first square's
// locations, low over the second square looking north, and steep over the
// west edge.
inline constexpr int SampleViewCameras = 3;
inline constexpr std::int32_t SampleViewWidth = 320;
inline constexpr std::int32_t SampleViewHeight = 200;

// ARGB pixels, width x height, 0 where nothing is drawn; empty when the
// region does not build or camera is outside 0..SampleViewCameras - 1.
std::vector<std::uint32_t> SampleRegionViewPixels(int camera, std::int32_t width,
                                                  std::int32_t height);

// Camera 0 at 512 x 334, as a PNG file; empty when the region does not
// build.
std::vector<std::uint8_t> SampleRegionViewPng();

}  // namespace mrth::test
