// Writes the software rasteriser's triangle card as a PNG file:
//   trianglecard FILE
// The golden image in the scene library's tests is this program's output.
#include <cstdio>

#include "pixtestcard/TestCard.h"
#include "trianglecard/TriangleCard.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: trianglecard FILE\n");
        return 2;
    }
    return mrth::test::WriteCardFile(argv[1], mrth::test::TriangleCardPng(), "trianglecard");
}
