/*
 * Paints fourteen 24-row bands of fills, lines and shapes, and holds the PNG and file helpers that
 * the card programs share. TestCardPng runs DrawTestCard on a new raster through TestCardPixels,
 * then ArgbPng reorders each pixel's bytes and has the PNG built; PngArgb goes the other way.
 * BeginBand sets the clip for a band's draws and returns its top row, so it must come before them.
 * Within a band the order of calls matters, because blends read the pixels that earlier calls
 * left.
 */
#include "pixtestcard/TestCard.h"

#include <array>
#include <cstdio>

#include "pngfixture/PngFixture.h"
#include "tarnwick/morvith3/pix/Image.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"

namespace mrth::test {
namespace {

using tarnwick::PatternBlend;
using tarnwick::PixToolkit;

constexpr std::int32_t BandHeight = 24;
constexpr std::int32_t Middle = TestCardWidth / 2;

// Band i spans rows 24i .. 24i + 23; its clip cuts two rows at the top,
// two at the bottom and eight columns at each side.
std::int32_t BeginBand(PixToolkit& toolkit, std::int32_t band) {
    const std::int32_t top = band * BandHeight;
    toolkit.ResetClip();
    // Right and bottom are exclusive: band 2 has top 48 and draws in rows 50 to 69, columns 8 to
    // 247.
    toolkit.SetClip(8, top + 2, TestCardWidth - 8, top + BandHeight - 2);
    return top;
}

}  // namespace

void DrawTestCard(PixToolkit& toolkit) {
    toolkit.BeginFrame();
    toolkit.Clear();
    toolkit.FillRect(0, 0, Middle, TestCardHeight, 0x303848);

    std::int32_t y = BeginBand(toolkit, 0);
    // Empties columns 88 to 135, 40 of them in the opaque half. The first alpha fill ends at
    // column 109 and so crosses from opaque pixels to empty ones.
    toolkit.ClearRect(Middle - 40, y, 48, BandHeight);
    toolkit.FillRectAlpha(-10, y + 4, 120, 8, 0x40C060, 96);
    toolkit.FillRectAlpha(Middle + 10, y + 4, 200, 8, 0x40C060, 96);
    toolkit.FillRect(Middle - 20, y + 12, 60, 20, 0xFFC02020);  // top byte replaced

    y = BeginBand(toolkit, 1);
    // Starts six rows above the band, so the first row inside the clip is row 8 of the gradient's
    // 30: the ramp is counted from y - 6, not from the clip's edge.
    toolkit.FillGradientAlpha(0, y - 6, TestCardWidth, 30, 0xFF8000, 0x0040FF, 255, 40);
    toolkit.FillGradientAlpha(Middle - 30, y, 60, 24, 0xFFFFFF, 0x000000, 0, 255);

    y = BeginBand(toolkit, 2);
    toolkit.FillGradient(-20, y - 4, Middle, 32, 0xFFFF00, 0x000000);  // alpha 0 stored
    toolkit.FillGradient(Middle + 20, y + 3, 80, 1, 0x00FFFF, 0xFF0000);

    y = BeginBand(toolkit, 3);
    constexpr std::array<std::uint8_t, 8> checker = {1, 0, 0, 1, 0, 1, 1, 0};
    // Bounded by the raster, not the clip, and anchored at its own corner.
    toolkit.FillRectPattern(-3, y, 100, 12, 0xFF101010, 0xFFE0E0E0, checker, 4,
                            PatternBlend::Overwrite);
    toolkit.FillRectPattern(Middle - 50, y + 12, 150, 12, 0x00000000, 0x80FF4000, checker, 3,
                            PatternBlend::Blend);

    y = BeginBand(toolkit, 4);
    toolkit.DrawHLine(-5, y + 2, TestCardWidth + 10, 0xFFFF00);
    toolkit.DrawHLineAlpha(20, y + 6, 220, 0x00FFFF, 100);
    toolkit.DrawHLineAlpha(20, y + 9, 220, 0xFF00FF, 255);
    // The first line, at column 4, lies left of the clip, and the last alpha line, at 244 + 5 =
    // 249, lies right of it; neither shows.
    for (std::int32_t x = 4; x < TestCardWidth; x += 12) {
        toolkit.DrawVLine(x, y - 3, 14, 0xFFFFFF);
        toolkit.DrawVLineAlpha(x + 5, y + 10, 20, 0xFF6000, 140);
    }

    y = BeginBand(toolkit, 5);
    // Seventeen pairs of rays leave the centre, the two of a pair going to opposite sides of the
    // band. All end outside the clip, the last pair at x = 256 and 264, beyond the raster.
    for (std::int32_t i = 0; i <= 16; ++i) {
        const std::int32_t x = i * 16;
        toolkit.DrawLine(Middle, y + 12, x, y + (i % 2 == 0 ? -6 : 30), 0x80FF80);
        toolkit.DrawLineAlpha(Middle, y + 12, x + 8, y + (i % 2 == 0 ? 30 : -6), 0xFFFFFF, 90);
    }
    toolkit.DrawLine(Middle - 60, y + 12, Middle + 60, y + 12, 0xFF0000);
    toolkit.DrawLineAlpha(Middle + 3, y - 4, Middle + 3, y + 30, 0x0000FF, 200);

    y = BeginBand(toolkit, 6);
    toolkit.DrawRect(Middle - 30, y + 4, 60, 16, 0xFFFFFF);
    toolkit.DrawRect(-4, y + 6, 20, 30, 0x00FF00);
    toolkit.DrawRectAlpha(Middle - 90, y + 6, 180, 12, 0xFF0000, 128);
    toolkit.DrawRectAlpha(Middle + 50, y + 8, 40, 2, 0x00FFFF, 128);  // top and bottom only
    constexpr std::array<std::int32_t, 6> starts = {4, 2, 0, 0, 2, 4};
    constexpr std::array<std::int32_t, 6> lengths = {4, 8, 12, 12, 8, 4};
    toolkit.DrawSpanMask(Middle + 100, y + 9, starts, lengths);  // past the raster's edge

    y = BeginBand(toolkit, 7);
    toolkit.FillCircle(Middle - 20, y + 12, 14, 0x80FF00FF);  // alpha byte kept
    toolkit.FillCircle(Middle + 20, y + 12, 14, 0x00FFFF);
    toolkit.FillCircle(12, y + 12, 9, 0xFFFF00);
    toolkit.FillCircle(Middle + 60, y + 12, 0, 0xFFFFFF);
    toolkit.FillCircleAlpha(Middle, y + 12, 11, 0x2040FF, 150);
    toolkit.FillCircleAlpha(Middle + 90, y + 12, 30, 0xFFFFFF, 60);

    y = BeginBand(toolkit, 8);
    toolkit.FillRing(Middle - 40, y + 12, 13, 4, 0xFF8000);
    toolkit.FillRing(Middle, y + 12, 13, 13, 0x00FF80);       // the centre stays
    toolkit.FillRing(Middle + 40, y + 12, 13, 14, 0x8080FF);  // a disc
    toolkit.FillRingAlpha(Middle - 80, y + 12, 20, 6, 0xFFFFFF, 120);
    toolkit.FillRingAlpha(Middle + 80, y + 12, 20, 6, 0xFFFFFF, 120);

    y = BeginBand(toolkit, 9);
    // The angle pairs cover start below end, start above end, start equal to end, and an end over
    // 65535.
    toolkit.FillSector(Middle - 60, y + 12, 12, 0, 16384, 0xFF0000);
    toolkit.FillSector(Middle - 30, y + 12, 12, 16384, 0, 0x00FF00);
    toolkit.FillSector(Middle, y + 12, 12, 5000, 5000, 0x0000FF);
    toolkit.FillSector(Middle + 30, y + 12, 12, 60000, 70000, 0x80FFFF00);
    toolkit.FillSectorAlpha(Middle + 60, y + 12, 12, 40000, 10000, 0xFF00FF, 170);
    toolkit.FillSectorAlpha(Middle - 4, y + 12, 40, 30000, 36000, 0xFFFFFF, 80);

    y = BeginBand(toolkit, 10);
    toolkit.FillArc(Middle - 60, y + 12, 14, 0, 49152, 4, 0xFFFF00);
    toolkit.FillArc(Middle - 20, y + 12, 14, 32768, 16384, 20, 0x00FFFF);  // thicker than wide
    toolkit.FillArc(Middle + 20, y + 12, 14, 8192, 8192, 3, 0xFF80FF);
    toolkit.FillArcAlpha(Middle + 60, y + 12, 14, 50000, 20000, 6, 0x80FF80, 200);
    toolkit.FillArcAlpha(Middle, y + 12, 40, 10000, 26000, 10, 0xFF4040, 100);

    // Clips that SetClip could not give, and a disjoint intersection.
    y = BeginBand(toolkit, 11);
    // Narrows the band's clip to columns 78 to 177 and rows y + 2 to y + 17. That result is saved
    // before the disjoint clip replaces it, so the white disc and blue strip below are cut to it;
    // red in this band would mean an empty clip let a draw through.
    toolkit.IntersectClip(Middle - 50, y, Middle + 50, y + 18);
    tarnwick::ClipRect saved;
    toolkit.GetClip(saved);
    toolkit.IntersectClip(0, 0, 4, 4);  // disjoint: nothing below draws
    toolkit.FillRect(0, 0, TestCardWidth, TestCardHeight, 0xFF0000);
    toolkit.FillCircle(Middle, y + 12, 30, 0xFF0000);
    toolkit.RestoreClip(saved);
    toolkit.FillCircleAlpha(Middle, y + 12, 30, 0xFFFFFF, 200);
    toolkit.FillRectAlpha(0, y, TestCardWidth, BandHeight, 0x0000FF, 64);

    // A disc whose centre lies above the clip, and one larger than the card.
    y = BeginBand(toolkit, 12);
    // The disc's lowest row is y - 20 + 30 = y + 10, so just its bottom reaches the clip, which
    // starts at y + 2. The next disc shows its top instead, from y + 200 - 190 = y + 10.
    toolkit.FillCircle(Middle - 60, y - 20, 30, 0xC0C0C0);
    toolkit.FillCircleAlpha(Middle, y + 200, 190, 0x40FF40, 90);
    toolkit.FillSector(Middle + 60, y + 12, 200, 64000, 1500, 0xFFA000);

    y = BeginBand(toolkit, 13);
    toolkit.ResetClip();
    // Just 24 of the 70000 rows fit the raster, so the colour and alpha barely move from their top
    // values.
    toolkit.FillGradientAlpha(0, y, TestCardWidth, 70000, 0x102030, 0xFFFFFF, 200, 255);
    toolkit.DrawLine(0, y, TestCardWidth - 1, TestCardHeight - 1, 0xFFFFFF);
    toolkit.DrawLine(TestCardWidth - 1, y, 0, TestCardHeight - 1, 0x00FF00);
}

std::vector<std::uint32_t> TestCardPixels() {
    auto raster =
        SharedArray<std::uint32_t>::Make(static_cast<std::size_t>(TestCardWidth) * TestCardHeight);
    tarnwick::SoftwarePixToolkit toolkit(raster, TestCardWidth, TestCardHeight);
    DrawTestCard(toolkit);
    return std::vector<std::uint32_t>(raster.begin(), raster.end());
}

std::vector<std::uint8_t> ArgbPng(std::int32_t width, std::int32_t height,
                                  const std::vector<std::uint32_t>& pixels) {
    std::vector<std::uint8_t> rgba;
    rgba.reserve(pixels.size() * 4);
    // Bytes go out as red, green, blue, alpha: 0x80FF4000 becomes FF 40 00 80. The pixels must be
    // width * height values, row by row.
    for (const std::uint32_t p : pixels) {
        rgba.push_back(static_cast<std::uint8_t>(p >> 16));
        rgba.push_back(static_cast<std::uint8_t>(p >> 8));
        rgba.push_back(static_cast<std::uint8_t>(p));
        rgba.push_back(static_cast<std::uint8_t>(p >> 24));
    }
    return BuildRgbaPng(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                        rgba);
}

std::vector<std::uint32_t> PngArgb(const std::vector<std::uint8_t>& file, std::int32_t width,
                                   std::int32_t height) {
    tarnwick::Image image;
    // The size is compared before the copy, because the loop below takes its count from width and
    // height, not from the decoded image.
    if (!image.decodePng(file, tarnwick::PngSource::CacheImage) || image.m_width != static_cast<std::uint32_t>(width) ||
        image.m_height != static_cast<std::uint32_t>(height)) {
        return {};
    }
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint8_t* const rgba = image.m_pixels.data() + i * 4;
        pixels[i] = std::uint32_t{rgba[3]} << 24 | std::uint32_t{rgba[0]} << 16 |
                    std::uint32_t{rgba[1]} << 8 | rgba[2];
    }
    return pixels;
}

std::vector<std::uint8_t> TestCardPng() {
    return ArgbPng(TestCardWidth, TestCardHeight, TestCardPixels());
}

int WriteCardFile(const char* path, const std::vector<std::uint8_t>& png, const char* program) {
    std::FILE* const file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::perror(path);
        return 1;
    }
    const bool written = !png.empty() && std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // fclose comes first in the test so that the file is closed even when the write failed. Its
    // result counts too: buffered bytes may be written only here, so a full disk can first show at
    // this point.
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "%s: could not write %s\n", program, path);
        return 1;
    }
    return 0;
}

}  // namespace mrth::test
