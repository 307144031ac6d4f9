// Sprite archive files from the builder's writer through SpriteData and
// Image: the layouts, the palette rules, the true-colour variant, and every
// malformed field refused without a read outside the file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cachebuilder/SpriteArchiveWriter.h"
#include "core/LogManager.h"
#include "core/LogSink.h"
#include "tarnwick/morvith3/pix/Image.h"
#include "tarnwick/morvith3/pix/SpriteData.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::EncodeSpriteArchive;
using mrth::test::EncodeTrueColourSpriteArchive;
using mrth::test::SpriteArchiveFault;
using mrth::test::SpriteArchiveLayout;

// Keeps each log line in memory so a test can count the lines and search their text.
class LogLines final : public LogSink {
public:
    void Write(std::string_view text, int) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

// SpriteData and LogManager hold state that outlives a test, so the fixture attaches its own sink
// before each one, and afterwards takes it off and clears the decoded tables.
class SpriteArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        LogManager::Instance().AddSink(m_log);
        LogManager::Instance().SetEnabled(true);
    }
    void TearDown() override {
        LogManager::Instance().SetEnabled(false);
        LogManager::Instance().RemoveSink(m_log);
        SpriteData::clear();
    }

    // Held by the fixture as well as passed to LogManager, so that a test can read and empty the
    // lines.
    std::shared_ptr<LogLines> m_log = std::make_shared<LogLines>();
};

// One 2 x 2 image at (1, 1) of a 4 x 4 full image, palette one black.
SpriteArchiveLayout Diagonal(bool columns) {
    SpriteArchiveLayout layout;
    layout.fullWidth = 4;
    layout.fullHeight = 4;
    // Colours are numbered from 1 in the image data, as index 0 is the clear pixel. This one is
    // index 1.
    layout.palette = {0x000000};
    // Offset, size, indices, no alpha bytes, then the storage order. The indices 1, 0, 0, 1 are
    // the same read by rows or by columns, so both orders must give one sprite.
    layout.images.push_back({1, 1, 2, 2, {1, 0, 0, 1}, {}, columns});
    return layout;
}

TEST_F(SpriteArchiveTest, RowAndColumnOrderGiveTheSameOpaqueSprite) {
    for (const bool columns : {false, true}) {
        // Decoded again on each pass, because building the sprite empties the tables.
        ASSERT_TRUE(SpriteData::decode(EncodeSpriteArchive(Diagonal(columns))));
        const auto sprite = SpriteData::firstSprite();
        ASSERT_NE(sprite, nullptr);
        // The black palette entry comes out as 0xFF000001 and not 0xFF000000, while index 0 stays
        // 0.
        EXPECT_EQ(std::vector<std::uint32_t>(sprite->m_pixels.begin(), sprite->m_pixels.end()),
                  (std::vector<std::uint32_t>{0xFF000001u, 0, 0, 0xFF000001u}));
        EXPECT_EQ(sprite->m_xOffset, 1);
        EXPECT_EQ(sprite->m_yOffset, 1);
        EXPECT_EQ(sprite->m_fullWidth, 4);
        EXPECT_EQ(sprite->m_fullHeight, 4);
        // The build emptied the tables.
        EXPECT_EQ(SpriteData::imageCount(), 0u);
        EXPECT_EQ(SpriteData::firstSprite(), nullptr);
    }
    // Column order really transposes: a row-major 2 x 3 written by columns.
    SpriteArchiveLayout tall = Diagonal(true);
    tall.palette = {0x102030, 0x405060};
    // The rows are 1 2, 2 1 and 1 1, so by columns the file holds 1 2 1 2 1 1.
    tall.images[0] = {0, 0, 2, 3, {1, 2, 2, 1, 1, 1}, {}, true};
    ASSERT_TRUE(SpriteData::decode(EncodeSpriteArchive(tall)));
    const auto sprite = SpriteData::firstSprite();
    EXPECT_EQ(sprite->pixel(1, 0), 0xFF405060u);
    // This is the pixel that tells the orders apart: reading the column data as rows would give 1
    // 2, 1 2, 1 1 and put colour 1 here.
    EXPECT_EQ(sprite->pixel(0, 1), 0xFF405060u);
    EXPECT_EQ(sprite->pixel(1, 2), 0xFF102030u);
}

TEST_F(SpriteArchiveTest, PaletteImagesShareOneOpaquePalette) {
    SpriteArchiveLayout layout = Diagonal(false);
    layout.palette = {0x000000, 0x123456};
    layout.images.push_back({0, 0, 1, 1, {2}, {}, false});
    ASSERT_TRUE(SpriteData::decode(EncodeSpriteArchive(layout)));
    const auto sprites = SpriteData::allIndexedSprites();
    ASSERT_EQ(sprites.size(), 2u);
    // Comparing addresses, not contents, shows that both sprites use a single palette array.
    EXPECT_EQ(sprites[0]->m_palette.data(), sprites[1]->m_palette.data());
    // One entry more than the file's two colours: entry 0 is the clear pixel and the colours
    // follow from 1.
    EXPECT_EQ(
        std::vector<std::uint32_t>(sprites[0]->m_palette.begin(), sprites[0]->m_palette.end()),
        (std::vector<std::uint32_t>{0, 0xFF000001u, 0xFF123456u}));
    EXPECT_EQ(sprites[1]->m_indices, std::vector<std::uint8_t>{2});
    EXPECT_EQ(sprites[1]->m_fullWidth, 4);

    // Each way of fetching sprites uses up the tables, so the file is decoded afresh before the
    // next one.
    ASSERT_TRUE(SpriteData::decode(EncodeSpriteArchive(layout)));
    const auto all = SpriteData::allSprites();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1]->pixel(0, 0), 0xFF123456u);
    ASSERT_TRUE(SpriteData::decode(EncodeSpriteArchive(layout)));
    const auto first = SpriteData::firstIndexedSprite();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_indices, (std::vector<std::uint8_t>{1, 0, 0, 1}));
}

TEST_F(SpriteArchiveTest, AlphaBytesAreReadByImageOnly) {
    SpriteArchiveLayout layout = Diagonal(false);
    // One alpha byte for each pixel, in the order of the indices.
    layout.images[0].alpha = {0x80, 0xFF, 0xFF, 0x40};
    const std::vector<std::uint8_t> file = EncodeSpriteArchive(layout);

    // The sprite decoder knows only flags 0 and 1: the image stays empty.
    ASSERT_TRUE(SpriteData::decode(file));
    const auto sprite = SpriteData::firstSprite();
    EXPECT_EQ(std::vector<std::uint32_t>(sprite->m_pixels.begin(), sprite->m_pixels.end()),
              (std::vector<std::uint32_t>(4, 0)));

    Image image;
    ASSERT_TRUE(image.fromSpriteArchive(file));
    EXPECT_EQ(image.m_width, 2u);
    // The image starts 1 in from the left and top, and 4 - 1 - 2 = 1 is left over on the other two
    // sides.
    EXPECT_EQ(image.m_rectangle, (std::array<std::int32_t, 4>{1, 1, 1, 1}));
    // Four bytes a pixel: red, green, blue, alpha. The two pixels with index 0 are opaque black
    // here, because the alpha comes from the file and not from the index.
    EXPECT_EQ(std::vector<std::uint8_t>(image.m_pixels.begin(), image.m_pixels.end()), (std::vector<std::uint8_t>{0, 0, 1, 0x80, 0, 0, 0, 0xFF, 0, 0, 0,
                                                         0xFF, 0, 0, 1, 0x40}));
    // Without alpha bytes, index 0 is clear and the rest opaque.
    ASSERT_TRUE(image.fromSpriteArchive(EncodeSpriteArchive(Diagonal(true))));
    EXPECT_EQ(std::vector<std::uint8_t>(image.m_pixels.begin(), image.m_pixels.end()),
              (std::vector<std::uint8_t>{0, 0, 1, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0xFF}));
}

TEST_F(SpriteArchiveTest, TrueColourFilesDecodeToImages) {
    // Two pictures of 2 x 1 pixels, each with two colours and two alpha values.
    const std::vector<mrth::test::TrueColourImageSpec> pictures{{{0x102030, 0x405060}, {0x11, 0x22}},
                                                          {{0x708090, 0xA0B0C0}, {0x33, 0x44}}};
    std::vector<Image> images;
    ASSERT_TRUE(
        Image::decodeSpriteArchive(EncodeTrueColourSpriteArchive(2, 1, true, pictures), images));
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(std::vector<std::uint8_t>(images[1].m_pixels.begin(), images[1].m_pixels.end()),
              (std::vector<std::uint8_t>{0x70, 0x80, 0x90, 0x33, 0xA0, 0xB0, 0xC0, 0x44}));
    // A true-colour picture has no trimmed border, so all four values are 0.
    EXPECT_EQ(images[1].m_rectangle, (std::array<std::int32_t, 4>{}));
    // The list still holds the pictures decoded above. The alpha 0xFF in images[0] shows that it
    // is replaced, not added to, as the old first picture had 0x11 there.
    ASSERT_TRUE(
        Image::decodeSpriteArchive(EncodeTrueColourSpriteArchive(2, 1, false, pictures), images));
    EXPECT_EQ(std::vector<std::uint8_t>(images[0].m_pixels.begin(), images[0].m_pixels.end()),
              (std::vector<std::uint8_t>{0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0xFF}));

    // An unknown first byte decodes nothing, and says so.
    Image image;
    EXPECT_FALSE(Image::decodeSpriteArchive(EncodeTrueColourSpriteArchive(2, 1, false, pictures, 1),
                                            images));
    EXPECT_TRUE(images.empty());
    EXPECT_FALSE(image.fromSpriteArchive(EncodeTrueColourSpriteArchive(2, 1, false, pictures, 1)));
    // A refused file leaves the image as it was made, with no size.
    EXPECT_EQ(image.m_width, 0u);
    // Data cut short is refused too.
    std::vector<std::uint8_t> cut = EncodeTrueColourSpriteArchive(2, 1, true, pictures);
    // Two bytes are taken from the inside, so the beginning and the end of the file stay as
    // written and the data between them is too short.
    cut.erase(cut.begin() + 8, cut.begin() + 10);
    EXPECT_FALSE(Image::decodeSpriteArchive(cut, images));
}

TEST_F(SpriteArchiveTest, MalformedFilesAreRefusedWithOneLogLine) {
    // Every table is checked against a file copied to exactly its size, so
    // ASan sees any read past it.
    const std::pair<SpriteArchiveFault, const char*> faults[] = {
        {SpriteArchiveFault::TooManyImages, "more than 256 images"},
        {SpriteArchiveFault::DirectoryBeforeStart, "directory before"},
        {SpriteArchiveFault::PaletteBeforeStart, "palette before"},
        {SpriteArchiveFault::PixelsBeyondData, "image data beyond"},
        {SpriteArchiveFault::OffsetBeyondFullWidth, "outside the full image"},
        {SpriteArchiveFault::IndexAbovePalette, "index beyond the palette"},
        {SpriteArchiveFault::TrueColourFlag, "true-colour file"},
    };
    for (const auto& [fault, reason] : faults) {
        SCOPED_TRACE(reason);
        const std::vector<std::uint8_t> file = EncodeSpriteArchive(Diagonal(false), fault);
        // A good file is decoded first to fill the tables. The empty results further down then
        // show that a refusal clears them, not that they were empty all along.
        ASSERT_TRUE(SpriteData::decode(EncodeSpriteArchive(Diagonal(false))));
        // Dropped so that the count of one covers just the refused file.
        m_log->lines.clear();
        EXPECT_FALSE(SpriteData::decode(file));
        ASSERT_EQ(m_log->lines.size(), 1u);
        EXPECT_NE(m_log->lines[0].find(reason), std::string::npos) << m_log->lines[0];
        EXPECT_EQ(SpriteData::imageCount(), 0u);
        EXPECT_EQ(SpriteData::firstSprite(), nullptr);
        EXPECT_TRUE(SpriteData::allSprites().empty());
        // Image reads true-colour files as well, so that flag alone is not a fault it can be
        // expected to refuse in the same way.
        if (fault != SpriteArchiveFault::TrueColourFlag) {
            std::vector<Image> images;
            EXPECT_FALSE(Image::decodeSpriteArchive(file, images));
            EXPECT_TRUE(images.empty());
        }
    }
    // An unknown flags byte reads nothing and leaves the image clear, but
    // the image must still fit in the data.
    SpriteArchiveLayout unknown = Diagonal(false);
    unknown.images[0].flags = 7;
    ASSERT_TRUE(SpriteData::decode(EncodeSpriteArchive(unknown)));
    const auto clear = SpriteData::firstSprite();
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(std::vector<std::uint32_t>(clear->m_pixels.begin(), clear->m_pixels.end()),
              std::vector<std::uint32_t>(4, 0));
    m_log->lines.clear();
    EXPECT_FALSE(
        SpriteData::decode(EncodeSpriteArchive(unknown, SpriteArchiveFault::PixelsBeyondData)));
    ASSERT_EQ(m_log->lines.size(), 1u);
    EXPECT_NE(m_log->lines[0].find("image data beyond"), std::string::npos);
    // No bytes, one byte and two bytes: too short for an archive, so both readers must refuse
    // before they look for a table.
    for (const std::vector<std::uint8_t>& file :
         {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{0},
          std::vector<std::uint8_t>{0, 0}}) {
        EXPECT_FALSE(SpriteData::decode(file));
        Image image;
        EXPECT_FALSE(image.fromSpriteArchive(file));
    }
}

TEST_F(SpriteArchiveTest, PaddedClampsOrClearsTheBorder) {
    Image one;
    ASSERT_TRUE(one.create(1, 1, std::vector<std::uint8_t>{1, 2, 3, 4}));
    // Four different values, so that a border added to them or a changed order would be noticed.
    one.m_rectangle = {5, 6, 7, 8};
    const Image clamped = one.padded(1, false);
    // One pixel of border on each side makes 1 + 1 + 1 = 3 in both directions. With false the
    // border repeats the edge, so all nine pixels are the same.
    EXPECT_EQ(clamped.m_width, 3u);
    EXPECT_EQ(clamped.m_height, 3u);
    EXPECT_EQ(clamped.m_rectangle, one.m_rectangle);
    std::vector<std::uint8_t> nine;
    for (int i = 0; i < 9; ++i) nine.insert(nine.end(), {1, 2, 3, 4});
    EXPECT_EQ(std::vector<std::uint8_t>(clamped.m_pixels.begin(), clamped.m_pixels.end()), nine);
    const Image clear = one.padded(1, true);
    std::vector<std::uint8_t> ring(36, 0);
    // The source pixel is the middle one of the 3 x 3, number 4 in row order, so its bytes begin
    // at 4 * 4 = 16. The other 32 bytes stay 0.
    std::copy_n(one.m_pixels.begin(), 4, ring.begin() + 16);
    EXPECT_EQ(std::vector<std::uint8_t>(clear.m_pixels.begin(), clear.m_pixels.end()), ring);

    // A 2 x 2 picture with two pixels of border: each side takes its edge,
    // each corner its corner pixel.
    Image square;
    // The red bytes 1 to 4 number the pixels, and the other channels are 0.
    ASSERT_TRUE(square.create(
        2, 2, std::vector<std::uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}));
    const Image wide = square.padded(2, false);
    std::vector<std::uint8_t> reds;
    // Takes the first byte of each four-byte pixel, which leaves 36 values for the 6 x 6 result.
    for (std::size_t p = 0; p < wide.m_pixels.size(); p += 4) reds.push_back(wide.m_pixels[p]);
    // Six values to a row: the first three rows repeat the top row 1 2 as 1 1 1 2 2 2, and the
    // last three repeat 3 4 in the same way.
    EXPECT_EQ(reds,
              (std::vector<std::uint8_t>{1, 1, 1, 2, 2, 2, 1, 1, 1, 2, 2, 2, 1, 1, 1, 2, 2, 2,
                                         3, 3, 3, 4, 4, 4, 3, 3, 3, 4, 4, 4, 3, 3, 3, 4, 4, 4}));
}

}  // namespace
}  // namespace mrth::tarnwick
