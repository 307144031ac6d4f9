// Writes the menu card as a PNG file:
//   menucard FILE
// The golden image of the menu drawing tests is this program's output.
#include <cstdio>

#include "menucard/MenuCard.h"
#include "pixtestcard/TestCard.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: menucard FILE\n");
        return 2;
    }
    return mrth::test::WriteCardFile(argv[1], mrth::test::MenuCardPng(), "menucard");
}
