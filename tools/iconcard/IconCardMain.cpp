// Writes the item icon card as a PNG file:
//   iconcard FILE
// The golden image in the scene library's tests is this program's output.
#include <cstdio>

#include "iconcard/IconCard.h"
#include "pixtestcard/TestCard.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: iconcard FILE\n");
        return 2;
    }
    return mrth::test::WriteCardFile(argv[1], mrth::test::IconCardPng(), "iconcard");
}
