/*
 * Draws a 3 x 5 octal glyph table at a chosen scale into 256 sprite images and derives the font's
 * metrics from the same pixels. SampleFont picks a cell size for the id, then takes each character
 * in turn: it looks up the rows, fills the image, sets the advance and measures the drawn ink for
 * the kerning profiles. The image has to be filled before the profile loop, which reads it back.
 * One of the two encoders then turns the collected numbers into the metrics file.
 */
#include "cachebuilder/FontWriter.h"

#include <algorithm>
#include <string_view>

namespace mrth::test {
namespace {

// The project font: characters 33..126, five rows of three pixels each, a
// row an octal digit (4 = left column, 1 = right).
constexpr std::string_view Glyphs3x5[] = {
    "22202", "55000", "57575", "36236", "51245", "25253", "22000", "12221", "42224", "05250",
    "02720", "00024", "00700", "00002", "11244", "75557", "26227", "71747", "71317", "55711",
    "74717", "74757", "71122", "75757", "75717", "02020", "02024", "12421", "07070", "42124",
    "71302", "75747", "25755", "65656", "34443", "65556", "74647", "74644", "34553", "55755",
    "72227", "11152", "55655", "44447", "57755", "65555", "25552", "65644", "25573", "65655",
    "34216", "72222", "55557", "55552", "55775", "55255", "55222", "71247", "64446", "44211",
    "31113", "25000", "00007", "42000", "03553", "44656", "00343", "11353", "03743", "12722",
    "03536", "44655", "20222", "10116", "45665", "62227", "00775", "00655", "00252", "06564",
    "03531", "00344", "03636", "27221", "00553", "00552", "00577", "00525", "55316", "07367",
    "32623", "22222", "62326", "06300"};

// Characters whose glyph sits one font pixel lower in the cell, so that its last row falls below
// the base.
constexpr std::string_view Descenders = ",;gjpqy";

// Pixel sizes of one character cell, all multiples of scale. Scale 2 without bold gives a glyph 6
// wide, an advance of 8, a base of 12 and a height of 16. Bold widens the glyph by one font pixel,
// so scale 1 bold is 4 wide with an advance of 5.
struct Cell {
    std::uint32_t scale;
    bool bold;
    std::uint32_t glyphWidth() const { return 3 * scale + (bold ? scale : 0); }
    std::uint32_t advance() const { return glyphWidth() + scale; }
    std::uint32_t base() const { return 6 * scale; }
    std::uint32_t height() const { return 8 * scale; }
};

// The table's glyph of a code page character: 33..126 themselves, every
// other printable character '?'; nothing for spaces and control codes.
std::string_view Rows(std::uint32_t c) {
    // The table starts at '!', so 'A' (65) is entry 32. Codes 0..32, 127 and 160 match neither
    // test and get the empty view.
    if (c >= 33 && c <= 126) return Glyphs3x5[c - 33];
    if (c >= 128 && c != 160) return Glyphs3x5['?' - 33];
    return {};
}

// Tells whether pixel (x, y) of the scaled glyph is set. Dividing by the scale finds the font
// pixel, so y must stay below 5 * scale or the row digit would be read past the end of rows. Digit
// 5 (binary 101) sets columns 0 and 2.
bool Ink(std::string_view rows, const Cell& cell, std::uint32_t x, std::uint32_t y) {
    const std::uint32_t row = static_cast<std::uint32_t>(rows[y / cell.scale] - '0');
    const auto at = [&](std::int32_t column) {
        return column >= 0 && column < 3 && (row >> (2 - column) & 1) != 0;
    };
    const auto column = static_cast<std::int32_t>(x / cell.scale);
    // Bold also draws each column one step to the right: digit 4 sets columns 0 and 1 instead of 0
    // alone. This is why bold glyphs have a column 3, and why the lambda must accept columns
    // outside 0..2.
    return at(column) || (cell.bold && at(column - 1));
}

Cell CellOf(std::int32_t id) {
    constexpr Cell Cells[] = {{1, false}, {1, false}, {1, true}, {2, false}, {2, false}, {3, false}};
    // Ids outside 0..5 fall back to the plain scale 1 cell.
    return id >= 0 && id < 6 ? Cells[id] : Cells[0];
}

}  // namespace

std::vector<std::uint8_t> EncodeShortFontMetrics(const std::array<std::uint8_t, 256>& advances,
                                                 std::uint8_t base) {
    std::vector<std::uint8_t> file(advances.begin(), advances.end());
    file.push_back(base);
    return file;
}

std::vector<std::uint8_t> EncodeLongFontMetrics(const LongFontMetrics& metrics,
                                                std::size_t dropBytes) {
    std::vector<std::uint8_t> file(metrics.advances.begin(), metrics.advances.end());
    // Only the first profile's size is written, so a second profile of another length would shift
    // everything read after it.
    for (std::size_t c = 0; c < 256; ++c)
        file.push_back(static_cast<std::uint8_t>(metrics.firstProfiles[c].size()));
    file.insert(file.end(), metrics.tops.begin(), metrics.tops.end());
    for (const auto* profiles : {&metrics.firstProfiles, &metrics.secondProfiles}) {
        for (const std::vector<std::int8_t>& profile : *profiles) {
            // The running value restarts at 0 for each profile. Differences are taken modulo 256:
            // the values -1, 3 are stored as 255, 4.
            std::uint8_t previous = 0;
            for (const std::int8_t value : profile) {
                const auto byte = static_cast<std::uint8_t>(value);
                file.push_back(static_cast<std::uint8_t>(byte - previous));
                previous = byte;
            }
        }
    }
    // The clamp keeps the unsigned subtraction from wrapping; dropping more than the file holds
    // leaves it empty.
    file.resize(file.size() - std::min(dropBytes, file.size()));
    return file;
}

SampleFontFiles SampleFont(std::int32_t id) {
    const Cell cell = CellOf(id);
    SampleFontFiles files;
    SpriteArchiveLayout& layout = files.glyphs;
    layout.fullWidth = cell.advance();
    layout.fullHeight = cell.height();
    layout.palette = {0xFFFFFF};
    LongFontMetrics profiles;
    std::array<std::uint8_t, 256> advances{};
    for (std::uint32_t c = 0; c < 256; ++c) {
        const std::string_view rows = Rows(c);
        // Every character gets an image, even one without a glyph, so that an image's index equals
        // its character code.
        SpriteArchiveImageSpec& image = layout.images.emplace_back();
        // The two spaces have no rows but still advance the pen; control codes keep an advance of
        // 0.
        const bool space = c == 32 || c == 160;
        if (!rows.empty() || space) advances[c] = static_cast<std::uint8_t>(cell.advance());
        if (!rows.empty()) {
            image.width = cell.glyphWidth();
            image.height = 5 * cell.scale;
            // Five rows starting at 1 * scale end exactly at the base, 6 * scale. Descenders start
            // at 2 * scale and end at 7 * scale, still inside the cell of 8.
            image.yOffset = cell.scale * (Descenders.find(static_cast<char>(c)) ==
                                                  std::string_view::npos
                                              ? 1
                                              : 2);
            for (std::uint32_t y = 0; y < image.height; ++y) {
                for (std::uint32_t x = 0; x < image.width; ++x)
                    image.indices.push_back(Ink(rows, cell, x, y) ? 1 : 0);
            }
        }
        // Characters without an advance keep empty profiles, which the long form records as a row
        // count of 0.
        if (advances[c] == 0) continue;
        // Profiles over the whole cell down to the base (the space's rows
        // make the base): the gap left of the ink less one, and the gap to
        // its right, so kerning keeps a column between glyphs.
        const std::uint32_t rowsInProfile = space ? cell.base() : cell.height();
        for (std::uint32_t y = 0; y < rowsInProfile; ++y) {
            // A row without ink keeps the full advance on both sides. At scale 1 the advance is 4,
            // so a blank row stores 3 and 4, while the top row of 'A' (digit 2, ink in column 1)
            // stores 0 and 2.
            std::int32_t left = static_cast<std::int32_t>(cell.advance());
            std::int32_t right = left;
            if (y >= image.yOffset && y < image.yOffset + image.height) {
                for (std::uint32_t x = 0; x < image.width; ++x) {
                    if (image.indices[(y - image.yOffset) * image.width + x] == 0) continue;
                    // x rises, so min keeps the first inked column while right is overwritten
                    // until the last one.
                    left = std::min(left, static_cast<std::int32_t>(x));
                    right = static_cast<std::int32_t>(cell.advance() - x - 1);
                }
            }
            profiles.firstProfiles[c].push_back(static_cast<std::int8_t>(left - 1));
            profiles.secondProfiles[c].push_back(static_cast<std::int8_t>(right));
        }
    }
    // Odd ids take the long form. The tops stay 0 because every profile starts at the cell's first
    // row. A negative odd id leaves a remainder of -1 and so takes the short form.
    if (id % 2 == 1) {
        profiles.advances = advances;
        files.metrics = EncodeLongFontMetrics(profiles);
    } else {
        files.metrics = EncodeShortFontMetrics(advances, static_cast<std::uint8_t>(cell.base()));
    }
    return files;
}

}  // namespace mrth::test
