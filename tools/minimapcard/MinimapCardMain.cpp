// Writes the minimap's golden cards into a folder:
//   minimapcard DIR
// The worldmap tests' goldens (libs/tarnwick/morvith3/worldmap/tests/golden)
// are this program's output.
#include <cstdio>
#include <string>

#include "minimapcard/MinimapCard.h"
#include "pixtestcard/TestCard.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: minimapcard DIR\n");
        return 2;
    }
    for (const mrth::test::MinimapCardFile& card : mrth::test::MinimapCards()) {
        const std::string path = std::string(argv[1]) + "/" + card.name;
        const int code = mrth::test::WriteCardFile(
            path.c_str(), mrth::test::ArgbPng(card.width, card.height, card.pixels), "minimapcard");
        if (code != 0) return code;
    }
    return 0;
}
