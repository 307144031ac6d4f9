// regionview FILE: the builder's sample region drawn from above through the
// software scene renderer, as a PNG.
#include <cstdio>
#include <fstream>

#include "sceneview/RegionView.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: regionview FILE\n");
        return 2;
    }
    const std::vector<std::uint8_t> png = mrth::test::SampleRegionViewPng();
    if (png.empty()) {
        std::fprintf(stderr, "regionview: the sample region does not build\n");
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out) {
        std::fprintf(stderr, "regionview: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
