// Writes the item icon card as a PNG file:
//   iconcard FILE
// The golden image in the scene library's tests is this program's output.
#include <cstdio>

#include "iconcard/IconCard.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: iconcard FILE\n");
        return 2;
    }
    const std::vector<std::uint8_t> png = mrth::test::IconCardPng();
    std::FILE* const file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = !png.empty() && std::fwrite(png.data(), 1, png.size(), file) == png.size();
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "iconcard: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
