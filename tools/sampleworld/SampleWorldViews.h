#pragma once
// The village seen through the software scene renderer (tools/sceneview)
// from fixed cameras: the sample world's cache built into a region as the
// client builds it, textures and all.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mrth::test {

class CacheRegion;

// The sample world's cache built into a region as the client builds it;
// null with the reason.
std::unique_ptr<CacheRegion> BuildSampleWorldRegion(std::string& error);

inline constexpr int SampleWorldViewCameras = 2;
inline constexpr std::int32_t SampleWorldViewWidth = 512;
inline constexpr std::int32_t SampleWorldViewHeight = 334;

// ARGB pixels, width x height, 0 where nothing is drawn; empty when the
// camera is outside 0..SampleWorldViewCameras - 1. Camera 0 looks north
// from the road at the house; camera 1 north-east over the pond to the well.
std::vector<std::uint32_t> SampleWorldViewPixels(CacheRegion& region, int camera,
                                                 std::int32_t width, std::int32_t height);

}  // namespace mrth::test
