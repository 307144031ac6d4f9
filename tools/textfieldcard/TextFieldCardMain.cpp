// Writes the text-field card as a PNG file:
//   textfieldcard FILE
// The golden image of the text-field drawing tests is this program's output.
#include <cstdio>

#include "pixtestcard/TestCard.h"
#include "textfieldcard/TextFieldCard.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: textfieldcard FILE\n");
        return 2;
    }
    return mrth::test::WriteCardFile(argv[1], mrth::test::TextFieldCardPng(), "textfieldcard");
}
