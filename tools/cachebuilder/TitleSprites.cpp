/*
 * Draws the title's images by working out a palette index for each pixel. TitleSpriteFile picks a
 * drawing by name, and the helpers paint through ShadedImage into layouts that EncodeSpriteArchive
 * can turn into bytes. The helpers share one meaning for indices 0 to 4, so each palette must list
 * fill, edge, light and mark in that order. In files of several images a picture is known by its
 * position, so the order of the push_back calls matters.
 */
#include "cachebuilder/TitleSprites.h"

namespace mrth::test {
// Named so the helpers stay apart from the world-select ones in a unity build.
namespace titlesprites {
namespace {

// Palette entries shared by every file here.
enum : std::uint8_t { Clear = 0, Fill = 1, Edge = 2, Light = 3, Mark = 4 };

bool OnBorder(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
              std::uint32_t thickness) {
    // The far sides add the thickness to x and y instead of taking it from the size, so the
    // unsigned values cannot drop below zero. At width 15 and thickness 1, x = 14 is border and x
    // = 13 is not.
    return x < thickness || y < thickness || x + thickness >= width || y + thickness >= height;
}

// Filled inside a border; a pressed one is lit from below.
SpriteArchiveImageSpec Panel(std::uint32_t width, std::uint32_t height, std::uint32_t border,
                             bool pressed = false) {
    return ShadedImage(width, height, [=](std::uint32_t x, std::uint32_t y) -> std::uint8_t {
        if (OnBorder(x, y, width, height, border)) return Edge;
        return pressed && y * 2 > height ? Light : Fill;
    });
}

SpriteArchiveLayout OneImage(std::uint32_t fill, std::uint32_t edge, SpriteArchiveImageSpec image) {
    // The size is read here, before the image is moved away below. The lighter shade is a plain
    // sum, 0x5A1A10 giving 0x7A3A30, so each channel of the fill must stay at 0xDF or less to
    // avoid a carry.
    SpriteArchiveLayout layout{
        image.width, image.height, {fill, edge, fill + 0x202020, 0xF0E0A0}, {}};
    layout.images.push_back(std::move(image));
    return layout;
}

// A check box 15 pixels square, ticked with a cross.
SpriteArchiveLayout CheckBox(bool ticked, bool pressed) {
    constexpr std::uint32_t Size = 15;
    return OneImage(
        0x302820, 0x8C7A50, ShadedImage(Size, Size, [=](std::uint32_t x, std::uint32_t y) {
            if (OnBorder(x, y, Size, Size, 1)) return Edge;
            // Two diagonals over x and y from 3 to 11, meeting at (7, 7). The sum Size - 1 = 14
            // holds the falling y of the second one.
            const bool cross =
                x >= 3 && y >= 3 && x + 3 < Size && y + 3 < Size && (x == y || x + y == Size - 1);
            // The tick is tested before the pressed shade, so it stays visible on a pressed box.
            if (ticked && cross) return Mark;
            return pressed ? Light : Fill;
        }));
}

// Two icons of the wide buttons: 0 a head and shoulders, 3 a disc; 1 and 2
// blank.
SpriteArchiveLayout LoginIcons() {
    constexpr std::uint32_t Size = 32;
    SpriteArchiveLayout layout{Size, Size, {0x2A3A5A, 0xC8C8D0, 0x1A1A1A, 0xF0E0A0}, {}};
    // Doubled coordinates put the centre of an even-sized image on a whole number: 0..31 becomes
    // -31..31, with pixels 15 and 16 at -1 and 1. Lengths below are therefore in half pixels.
    const auto at = [](std::uint32_t v) { return static_cast<std::int32_t>(v) * 2 - 31; };
    layout.images.push_back(
        ShadedImage(Size, Size, [&](std::uint32_t x, std::uint32_t y) -> std::uint8_t {
            const std::int32_t dx = at(x);
            // The head is a circle of radius 10, five pixels, centred six pixels above the middle.
            const std::int32_t head = at(y) + 12;
            // The shoulders are a circle of radius 20 centred at 22; it runs past the bottom edge
            // at 31, so just its upper part shows.
            const std::int32_t body = at(y) - 22;
            if (dx * dx + head * head < 100) return Edge;
            return dx * dx + body * body < 400 && at(y) > 0 ? Edge : Clear;
        }));
    // The blanks hold places 1 and 2, which keeps the disc at image 3.
    for (int blank = 0; blank < 2; ++blank)
        layout.images.push_back(
            ShadedImage(Size, Size, [](std::uint32_t, std::uint32_t) { return Clear; }));
    layout.images.push_back(
        ShadedImage(Size, Size, [&](std::uint32_t x, std::uint32_t y) -> std::uint8_t {
            const std::int32_t r = at(x) * at(x) + at(y) * at(y);
            // The inner disc reaches about 14, seven pixels, and the ring around it 30, fifteen
            // pixels. The smaller limit has to be tested first.
            if (r < 200) return Mark;
            return r < 900 ? Fill : Clear;
        }));
    return layout;
}

// 0 sound on (a speaker and waves), 1 muted (a speaker and a cross).
SpriteArchiveLayout Mute() {
    constexpr std::uint32_t Size = 32;
    SpriteArchiveLayout layout{Size, Size, {0x302820, 0x8C7A50, 0x504030, 0xF0E0A0}, {}};
    // False comes first, so image 0 is the one with sound on.
    for (const bool muted : {false, true}) {
        layout.images.push_back(
            ShadedImage(Size, Size, [=](std::uint32_t x, std::uint32_t y) -> std::uint8_t {
                if (OnBorder(x, y, Size, Size, 1)) return Edge;
                // A square with a cone widening to the right.
                const auto dy = static_cast<std::int32_t>(y) - 16;
                // Half the speaker's height: 3 for x up to 10, then 4 at x = 11 growing to 8 at x
                // = 15. The subtraction is reached from 11 on, so it cannot wrap.
                const auto reach = static_cast<std::int32_t>(x < 11 ? 3 : x - 7);
                const bool speaker = x >= 6 && x < 16 && dy >= -reach && dy <= reach;
                if (speaker) return Mark;
                if (muted) {
                    // The range tests come first, so x - 18 and 19 - y both stay within 0..8 and
                    // do not wrap. The cross fills a square of nine pixels.
                    const bool cross = x >= 18 && x < 27 && y >= 11 && y < 20 &&
                                       (x - 18 == y - 11 || x - 18 == 19 - y);
                    return cross ? Mark : Fill;
                }
                // The waves are two upright bars at x = 20 and x = 24, over rows 10 to 21.
                return x >= 19 && x < 27 && (x == 20 || x == 24) && y >= 10 && y < 22 ? Mark : Fill;
            }));
    }
    return layout;
}

// 0 the knob, 1..4 the notches.
SpriteArchiveLayout Slider() {
    constexpr std::uint32_t Size = 16;
    SpriteArchiveLayout layout{Size, Size, {0x504030, 0x8C7A50, 0x706050, 0xF0E0A0}, {}};
    layout.images.push_back(
        ShadedImage(Size, Size, [](std::uint32_t x, std::uint32_t y) -> std::uint8_t {
            // Doubled and centred as in LoginIcons, here with 15 for a size of 16. The limit 196
            // is a radius of 14, seven pixels, which leaves a clear rim.
            const auto dx = static_cast<std::int32_t>(x) * 2 - 15;
            const auto dy = static_cast<std::int32_t>(y) * 2 - 15;
            return dx * dx + dy * dy < 196 ? Mark : Clear;
        }));
    // The four notches are the same bordered square.
    for (int notch = 0; notch < 4; ++notch) layout.images.push_back(Panel(Size, Size, 1));
    return layout;
}

}  // namespace
}  // namespace titlesprites

std::optional<SpriteArchiveLayout> TitleSpriteFile(std::string_view name) {
    using namespace titlesprites;
    if (name == "logo_vethra") return OneImage(0x5A1A10, 0xD8B040, Panel(240, 64, 4));
    if (name == "sl_button") return OneImage(0x3C3024, 0xA08C5C, Panel(100, 35, 2));
    if (name == "titlebox") return OneImage(0x1E1A14, 0x8C7A50, Panel(360, 200, 3));
    if (name == "titlebutton") return OneImage(0x3C3024, 0xA08C5C, Panel(147, 41, 2));
    // The comma and number belong to the name, which must match in full.
    if (name == "titlebutton_wide42,1") return OneImage(0x3C3024, 0xA08C5C, Panel(286, 40, 2));
    // The four numbers combine two choices: 2 adds the tick and 4 the pressed look, so 6 has both.
    if (name == "options_radio_buttons,0") return CheckBox(false, false);
    if (name == "options_radio_buttons,2") return CheckBox(true, false);
    if (name == "options_radio_buttons,4") return CheckBox(false, true);
    if (name == "options_radio_buttons,6") return CheckBox(true, true);
    if (name == "login_icons") return LoginIcons();
    if (name == "title_mute") return Mute();
    if (name == "volume_options_bobble_slider") return Slider();
    return std::nullopt;
}

}  // namespace mrth::test
