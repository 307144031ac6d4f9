// titleart OUTPUT.cpp: writes the loading screen's built-in art as C++
// arrays (run at build time by the title library).
#include <cstdio>
#include <fstream>

#include "titleart/TitleArt.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: titleart OUTPUT.cpp\n");
        return 2;
    }
    const std::string source = mrth::test::TitleArtSource(mrth::test::TitleArtFiles());
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << source;
    out.close();
    if (!out) {
        std::fprintf(stderr, "titleart: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
