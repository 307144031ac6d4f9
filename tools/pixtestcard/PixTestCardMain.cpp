// Writes the 2D toolkit's test card, or with --sprites its sprite card, or
// with --text the fonts' text card, as a PNG file:
//   pixtestcard [--sprites | --text] FILE
// The golden images in the toolkit's tests are this program's output.
#include <cstdio>

#include <cstring>

#include "pixtestcard/SpriteCard.h"
#include "pixtestcard/TestCard.h"
#include "pixtestcard/TextCard.h"

int main(int argc, char** argv) {
    const bool sprites = argc == 3 && std::strcmp(argv[1], "--sprites") == 0;
    const bool text = argc == 3 && std::strcmp(argv[1], "--text") == 0;
    if (argc != 2 && !sprites && !text) {
        std::fprintf(stderr, "usage: pixtestcard [--sprites | --text] FILE\n");
        return 2;
    }
    const char* const path = argv[argc - 1];
    const std::vector<std::uint8_t> png = sprites ? mrth::test::SpriteCardPng()
                                          : text  ? mrth::test::TextCardPng()
                                                  : mrth::test::TestCardPng();
    return mrth::test::WriteCardFile(path, png, "pixtestcard");
}
