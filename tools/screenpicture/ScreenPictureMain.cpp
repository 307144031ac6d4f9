// screenpicture CAPTURE OUT WIDTH [COLOURS]: a capture of the program's
// window (a PNG file) scaled to WIDTH and written as a palette PNG of at
// most COLOURS colours (256 when not given). scripts/make-pictures makes
// the README's pictures with it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pixtestcard/TestCard.h"
#include "screenpicture/ScreenPicture.h"

int main(int argc, char** argv) {
    using namespace mrth::test;
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: screenpicture CAPTURE OUT WIDTH [COLOURS]\n");
        return 2;
    }
    const int width = std::atoi(argv[3]);
    const int colours = argc == 5 ? std::atoi(argv[4]) : MaxPaletteColours;
    if (width <= 0 || colours <= 0 || colours > MaxPaletteColours) {
        std::fprintf(stderr, "screenpicture: WIDTH must be positive and COLOURS 1 to %d\n",
                     MaxPaletteColours);
        return 2;
    }
    ScreenImage capture;
    std::string error;
    if (!ReadScreenPng(argv[1], capture, error)) {
        std::fprintf(stderr, "screenpicture: %s\n", error.c_str());
        return 1;
    }
    return WriteCardFile(argv[2], PalettePng(Palettised(ScaledToWidth(capture, width), colours)),
                         "screenpicture");
}
