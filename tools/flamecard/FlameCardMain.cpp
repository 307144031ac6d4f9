// Writes the title fire card as a PNG file:
//   flamecard FILE
// The golden image of the fire tests is this program's output.
#include <cstdio>

#include "flamecard/FlameCard.h"
#include "pixtestcard/TestCard.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: flamecard FILE\n");
        return 2;
    }
    return mrth::test::WriteCardFile(argv[1], mrth::test::FlameCardPng(), "flamecard");
}
