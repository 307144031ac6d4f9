#pragma once
// The builder's sample region seen from above through the software scene
// renderer.

#include <cstdint>
#include <vector>

namespace mrth::test {

// The sample region from a camera high over its middle, as a PNG file;
// empty when the region does not build.
std::vector<std::uint8_t> SampleRegionViewPng();

}  // namespace mrth::test
