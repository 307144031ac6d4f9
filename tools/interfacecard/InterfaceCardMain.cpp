// Writes the interface card as a PNG file:
//   interfacecard FILE
// The golden image of the interface-drawing tests is this program's output.
#include <cstdio>

#include "interfacecard/InterfaceCard.h"
#include "pixtestcard/TestCard.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: interfacecard FILE\n");
        return 2;
    }
    return mrth::test::WriteCardFile(argv[1], mrth::test::InterfaceCardPng(), "interfacecard");
}
