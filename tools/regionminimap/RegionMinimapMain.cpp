// Builds the cache builder's sample region into a scene and writes the
// minimap image of its ground plane as a PNG file:
//   regionminimap FILE
#include <cstdio>

#include "pixtestcard/TestCard.h"
#include "regionminimap/RegionMinimap.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: regionminimap FILE\n");
        return 2;
    }
    const auto png = mrth::test::SampleRegionMinimapPng();
    if (png.empty()) {
        std::fprintf(stderr, "regionminimap: the sample region did not build\n");
        return 1;
    }
    return mrth::test::WriteCardFile(argv[1], png, "regionminimap");
}
