#pragma once
// The loading screen's built-in art, drawn in code from plain shapes: the
// error sign, five stroke pieces, the emblem, a quarter ring and its three
// lit segments as PNG files, and a 256-glyph font (sprite-archive glyph
// file and 257 metric bytes). The title library embeds them at build time.

#include <cstdint>
#include <string>
#include <vector>

namespace mrth::test {

struct TitleArtFile {
    std::string name;  // the generated array's name
    std::vector<std::uint8_t> bytes;
};

// In the order the title library's TitleArtItem lists them.
[[nodiscard]] std::vector<TitleArtFile> TitleArtFiles();

// The C++ source defining each file as an array and titleArt(item).
[[nodiscard]] std::string TitleArtSource(const std::vector<TitleArtFile>& files);

}  // namespace mrth::test
