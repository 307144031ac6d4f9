// Texture records and the provider over archives the builder wrote.
#include <gtest/gtest.h>

#include "TextureTestArchives.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/TextureProvider.h"

namespace mrth::tarnwick {
namespace {

using test::SpriteArchiveLayout;
using test::TextureRecord;
using test::TextureRecordFault;
using test::TextureSpriteLayout;
using test::TextureTestArchives;

// Appending leaves the position behind the last byte, so it is set back to 0; otherwise decode
// would start at the end and find nothing to read.
Buffer BufferOf(const std::vector<std::uint8_t>& bytes) {
    Buffer buffer(static_cast<std::uint64_t>(bytes.size()));
    buffer.appendBytes(bytes.data(), bytes.size());
    buffer.setPosition(0);
    return buffer;
}

// A one-layer record has one sprite id and one colour but empty blend and second-layer lists,
// since those hold one value fewer than there are layers. Direction and speed are 0, so the
// texture stands still unless a test sets them.
TextureRecord OneLayer(std::uint16_t sprite, std::uint32_t colour = 0) {
    return {0x1111, false, {sprite}, {}, {}, {colour}, 0, 0};
}

TEST(SceneTexture, DecodesWholeRecordsAndRefusesDamagedOnes) {
    // Two layers, so two sprite ids and two colours but one blend value and one second-layer
    // value. The scalar fields all differ, so a swapped pair would show, and the colour -1u checks
    // that a full 32-bit pattern comes back as the signed value -1.
    const TextureRecord two{0xBEEF, true, {7, 9}, {0}, {5}, {0x03102030, -1u}, 3, 4};
    Buffer whole = BufferOf(test::EncodeTextureRecord(two));
    SceneTexture texture;
    ErrorStatus status(ErrorDetails::Capture);
    texture.decode(whole, status);
    EXPECT_FALSE(status.Failed());
    EXPECT_EQ(texture.m_averageColour, 0xBEEF);
    EXPECT_TRUE(texture.m_opaque);
    EXPECT_EQ(texture.m_spriteIds, (std::vector<std::int32_t>{7, 9}));
    EXPECT_EQ(texture.m_blendValues, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(texture.m_secondLayerValues, (std::vector<std::int32_t>{5}));
    EXPECT_EQ(texture.m_layerColours, (std::vector<std::int32_t>{0x03102030, -1}));
    EXPECT_EQ(texture.m_scrollDirection, 3);
    EXPECT_EQ(texture.m_scrollSpeed, 4);

    struct Case {
        TextureRecordFault fault;
        const char* message;
    };
    // The counts 0 and 5 lie just outside the accepted range and are named in the message. The
    // cuts fall in successive parts of the record, so each stage of the decoding has to notice the
    // missing bytes by itself.
    const Case cases[] = {
        {TextureRecordFault::NoLayers, "Invalid number of texture layers: 0"},
        {TextureRecordFault::FiveLayers, "Invalid number of texture layers: 5"},
        {TextureRecordFault::CutInSpriteIds, "Texture record cut short"},
        {TextureRecordFault::CutInBlendValues, "Texture record cut short"},
        {TextureRecordFault::CutInColours, "Texture record cut short"},
        {TextureRecordFault::CutInScroll, "Texture record cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Buffer damaged = BufferOf(test::EncodeTextureRecord(two, c.fault));
        SceneTexture bad;
        ErrorStatus error(ErrorDetails::Capture);
        bad.decode(damaged, error);
        EXPECT_EQ(error.Message(), c.message);
        // This holds even for the cuts after the sprite ids: a failed decode leaves no half-filled
        // id list behind that a provider could try to load.
        EXPECT_TRUE(bad.m_spriteIds.empty());
    }
}

TEST(TextureProvider, BadLayerCountsStayUnbuildable) {
    // Sprite 1 exists and has an accepted size, so the layer count alone is what makes these
    // textures fail.
    const TextureRecord record = OneLayer(1);
    TextureTestArchives archives(
        {test::EncodeTextureRecord(record, TextureRecordFault::NoLayers),
         test::EncodeTextureRecord(record, TextureRecordFault::FiveLayers)},
        {{1, TextureSpriteLayout(64, 64, {0x808080, 0x202020}, false)}});
    // The last three arguments are the number of built textures to keep, the brightness and the
    // side of a texture in texels.
    TextureProvider provider(archives.textures.archive(), archives.sprites.archive(), 20, 1.0, 128);
    // Damaged files still count, so the ids of the textures after them don't move.
    EXPECT_EQ(provider.getCount(), 2);
    for (const std::int32_t id : {0, 1}) {
        ErrorStatus status(ErrorDetails::Capture);
        EXPECT_TRUE(provider.getPixels(id, status).empty());
        EXPECT_EQ(status.Message(), "Invalid Texture: not able to Construct()");
    }
    EXPECT_EQ(provider.getAverageColour(7), 0);  // no texture
    // The average colour stays readable although the layer count was refused, so a caller can
    // still draw the surface in a plain colour.
    EXPECT_EQ(provider.getAverageColour(0), 0x1111);
}

TEST(TextureProvider, SpritesMapToTheTextureSizeOrFail) {
    const std::vector<std::uint32_t> palette{0x808080, 0x202020};
    // Texture ids 0 to 3 use sprites 1 to 4 in that order. The last two, 32x32 and 128x64, are the
    // sizes that can't be mapped to a texture.
    TextureTestArchives archives(
        TextureTestArchives::Encode({OneLayer(1), OneLayer(2), OneLayer(3), OneLayer(4)}),
        {{1, TextureSpriteLayout(64, 64, palette, false)},
         {2, TextureSpriteLayout(128, 128, palette, false)},
         {3, TextureSpriteLayout(32, 32, palette, false)},
         {4, TextureSpriteLayout(128, 64, palette, false)}});
    // Expected texels are the palette entries with full alpha, put through the same brightness
    // function the provider's output is compared with elsewhere in these tests.
    const std::uint32_t light = Rasteriser3D::adjustRgb(0xFF808080u, 1.0);
    const std::uint32_t dark = Rasteriser3D::adjustRgb(0xFF202020u, 1.0);
    struct Case {
        std::int32_t size, texture;
        bool built;
        std::int32_t squareTexels;  // side of a checker square in the texture
    };
    // The sprite's checker squares are 8 pixels wide. A 64 sprite in a 128 texture is doubled,
    // giving 16; a 128 sprite in a 64 texture is halved, giving 4; equal sizes keep 8.
    const Case cases[] = {{128, 0, true, 16}, {128, 1, true, 8},  {64, 0, true, 8},
                          {64, 1, true, 4},   {128, 2, false, 0}, {128, 3, false, 0},
                          {64, 2, false, 0},  {64, 3, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size * 10 + c.texture);
        // The texture size is fixed in the constructor, so each case needs its own provider over
        // the shared archives.
        TextureProvider provider(archives.textures.archive(), archives.sprites.archive(), 20, 1.0,
                                 c.size);
        ErrorStatus status(ErrorDetails::Capture);
        const SharedArray<std::uint32_t> pixels = provider.getPixels(c.texture, status);
        EXPECT_EQ(!pixels.empty(), c.built);
        EXPECT_EQ(status.Failed(), !c.built);
        if (!c.built) continue;
        // An ASSERT, because the loops below index the array and must not run on a wrong length.
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(c.size * c.size));
        for (std::int32_t r = 0; r < c.size; ++r) {
            for (std::int32_t col = 0; col < c.size; ++col) {
                // Squares alternate with the parity of square row plus square column. With
                // 16-texel squares, texel (0, 16) gives 0 + 1, which is odd and so dark; texel
                // (16, 16) gives 1 + 1 and is light again.
                const bool odd = ((r / c.squareTexels + col / c.squareTexels) & 1) != 0;
                ASSERT_EQ(pixels[static_cast<std::size_t>(r * c.size + col)], odd ? dark : light)
                    << r << "," << col;
            }
        }
    }
}

TEST(TextureProvider, TintsOnlyGreyEntries) {
    // The low 24 bits of the layer colour, FF8000, are the tint. The first palette entry has three
    // equal channels and takes it; the second, 204060, doesn't and must pass through unchanged.
    TextureTestArchives archives(TextureTestArchives::Encode({OneLayer(1, 0x03FF8000)}),
                                 {{1, TextureSpriteLayout(64, 64, {0x808080, 0x204060}, false)}});
    TextureProvider provider(archives.textures.archive(), archives.sprites.archive(), 20, 1.0, 64);
    ErrorStatus status;
    const SharedArray<std::uint32_t> pixels = provider.getPixels(0, status);
    ASSERT_EQ(pixels.size(), 4096u);
    // Grey 0x80 tinted by FF8000: red 0x80 x 0xFF >> 8, green 0x80 x 0x80 >> 8.
    EXPECT_EQ(pixels[0], Rasteriser3D::adjustRgb(0xFF7F4000u, 1.0));
    // Squares are 8 texels wide here, so index 8 is the first texel of the second square, which
    // uses the other palette entry.
    EXPECT_EQ(pixels[8], Rasteriser3D::adjustRgb(0xFF204060u, 1.0));
}

TEST(TextureProvider, EvictsTheLeastRecentlyUsedAfterTheBudget) {
    std::vector<TextureRecord> records;
    // Two textures more than the budget of 20, so ids 20 and 21 each force one eviction.
    for (int i = 0; i < 22; ++i) records.push_back(OneLayer(1));
    TextureTestArchives archives(TextureTestArchives::Encode(records),
                                 {{1, TextureSpriteLayout(64, 64, {0x808080, 0x202020}, false)}});
    TextureProvider provider(archives.textures.archive(), archives.sprites.archive(), 20, 1.0, 64);
    ErrorStatus status;
    for (std::int32_t id = 0; id < 5; ++id) (void)provider.getPixels(id, status);
    // Built pixels have the brightness worked in, so a change drops them all and they are rebuilt
    // on the next request.
    provider.setBrightness(0.7);
    for (std::int32_t id = 0; id < 5; ++id) EXPECT_TRUE(provider.getTexture(id)->pixels().empty());
    // The five dropped textures must have given their room back. Were they still counted, loading
    // 20 would already evict the early ids, and texture 2 would be gone before the check below.
    for (std::int32_t id = 0; id < 20; ++id) (void)provider.getPixels(id, status);
    (void)provider.getPixels(0, status);  // 0 is now the most recent, 1 the least
    // The same entry was first built at brightness 1.0; 0.7 shows that it was rebuilt and not
    // kept.
    EXPECT_EQ(provider.getPixels(0, status)[0], Rasteriser3D::adjustRgb(0xFF808080u, 0.7));
    (void)provider.getPixels(20, status);
    EXPECT_TRUE(provider.getTexture(1)->pixels().empty());
    EXPECT_FALSE(provider.getTexture(0)->pixels().empty());
    EXPECT_FALSE(provider.getTexture(2)->pixels().empty());
    (void)provider.getPixels(21, status);
    // Texture 2 goes next although getTexture(2) was called just above: only getPixels counts as a
    // use, looking a texture up doesn't.
    EXPECT_TRUE(provider.getTexture(2)->pixels().empty());
}

TEST(TextureProvider, ScrollsOffsetsAndShiftsPixelsOnlyAfterAHandOut) {
    TextureRecord scrolling = OneLayer(1);
    scrolling.scrollDirection = 4;
    scrolling.scrollSpeed = 2;
    TextureRecord falling = scrolling;
    falling.scrollDirection = 1;
    // Both textures share sprite 1 and differ only in direction: 4 moves the horizontal offset up,
    // 1 moves the vertical offset down.
    TextureTestArchives archives(TextureTestArchives::Encode({scrolling, falling}),
                                 {{1, TextureSpriteLayout(64, 64, {0x808080, 0x202020}, false)}});
    TextureProvider provider(archives.textures.archive(), archives.sprites.archive(), 20, 1.0, 64);
    const std::shared_ptr<SceneTexture> texture = provider.getTexture(0);
    // Starting close to 128 makes the next step wrap: 3 ticks at speed 2 add 6, and (125 + 6) &
    // 127 is 3.
    texture->m_horizontalOffset = 125;
    provider.animate(3);
    EXPECT_EQ(texture->m_horizontalOffset, 3);
    // Going down from 0 wraps as well: -6 & 127 is 122. The offsets wrap at 128 even though this
    // provider's textures are 64 wide.
    EXPECT_EQ(provider.getTexture(1)->m_verticalOffset, (0 - 6) & 127);

    ErrorStatus status;
    const SharedArray<std::uint32_t> before = provider.getPixels(0, status);
    // A copy of the values, so the later comparisons don't depend on storage the texture might
    // share with the hand-out.
    std::vector<std::uint32_t> original(before.begin(), before.end());
    provider.animate(3);  // handed out: shifts by 6 columns
    // A reference to the texture's own array, not a hand-out: calling getPixels here would mark
    // the texture as used and let the next animate shift it again.
    const SharedArray<std::uint32_t>& after = texture->pixels();
    for (std::int32_t r = 0; r < 64; r += 9) {
        // Column k now shows what was at k + 6, wrapping within the row: column 60 shows old
        // column 2. The steps of 9 and 5 only thin out the samples.
        for (std::int32_t k = 0; k < 64; k += 5)
            ASSERT_EQ(after[static_cast<std::size_t>(r * 64 + k)],
                      original[static_cast<std::size_t>(r * 64 + (k + 6) % 64)]);
    }
    const std::vector<std::uint32_t> once(after.begin(), after.end());
    provider.animate(3);  // not handed out since: no shift
    EXPECT_TRUE(std::equal(once.begin(), once.end(), texture->pixels().begin()));
    // The earlier hand-out keeps its pixels.
    EXPECT_TRUE(std::equal(original.begin(), original.end(), before.begin()));

    // First request for texture 1. The earlier animate calls moved its offset only, so these
    // pixels start unshifted.
    const SharedArray<std::uint32_t> rows = provider.getPixels(1, status);
    std::vector<std::uint32_t> unshifted(rows.begin(), rows.end());
    provider.animate(1);  // direction 1: up by 2 rows of pixels, wrapping
    const SharedArray<std::uint32_t>& moved = provider.getTexture(1)->pixels();
    // One tick at speed 2 is two rows, or 128 texels. Adding 4096 first keeps the unsigned index
    // from dropping below zero: i = 0 reads 3968, the start of row 62. A step of 37 is odd, so the
    // samples reach different columns.
    for (std::size_t i = 0; i < 4096; i += 37)
        ASSERT_EQ(moved[i], unshifted[(i + 4096 - 2 * 64) % 4096]);
}

TEST(TextureProvider, PendingSpritesMakeNothingReadyWithoutAnError) {
    auto archives = TextureTestArchives::Sample();
    TextureProvider provider(archives.textures.archive(), archives.sprites.archive(), 20, 1.0, 128);
    archives.sprites.hold(test::SampleTextureSpriteFirstId + 1);
    // Progress counts sprite references, not distinct sprites: the four textures make five
    // references, two of them to the held sprite, so 3 of 5 gives 60.
    EXPECT_EQ(provider.getLoadedPercent(), 3 * 100 / 5);  // textures 2 and 3 use it
    // All or nothing: one pending sprite is enough to return an empty result, although texture 0
    // could be built.
    EXPECT_TRUE(provider.getAllPixels().empty());
    ErrorStatus status;
    EXPECT_TRUE(provider.getPixels(2, status).empty());
    // A pending sprite isn't a failure, so a caller can tell "ask again later" from a broken
    // texture by the status alone.
    EXPECT_FALSE(status.Failed());
    EXPECT_FALSE(provider.getPixels(0, status).empty());
    archives.sprites.release(test::SampleTextureSpriteFirstId + 1);
    EXPECT_EQ(provider.getLoadedPercent(), 100);
    const auto all = provider.getAllPixels();
    EXPECT_EQ(all.size(), 4u);
    EXPECT_EQ(all.at(3).size(), 128u * 128u);
    EXPECT_TRUE(provider.isOpaque(2));
    EXPECT_FALSE(provider.isOpaque(0));
    EXPECT_FALSE(provider.isLowDetail());
}

TEST(TextureProvider, NoSpriteIdsLoadsNothing) {
    TextureTestArchives archives({}, {});
    TextureProvider provider(archives.textures.archive(), archives.sprites.archive(), 20, 1.0, 64);
    EXPECT_EQ(provider.getCount(), 0);
    // With no sprite ids the percentage would divide by zero; the result is 0, not 100.
    EXPECT_EQ(provider.getLoadedPercent(), 0);
    EXPECT_TRUE(provider.isLowDetail());
}

TEST(SceneNodeQueue, KeepsEachNodeOnceInOrder) {
    SceneNodeQueue queue;
    auto a = std::make_shared<SceneTexture>();
    auto b = std::make_shared<SceneTexture>();
    auto c = std::make_shared<SceneTexture>();
    queue.pushBack(a);
    queue.pushBack(b);
    queue.pushFront(c);  // c a b
    // Pushing a node that is already queued moves it, so c leaves the front and appears once, at
    // the back.
    queue.pushBack(c);   // a b c
    EXPECT_TRUE(c->isQueued());
    EXPECT_EQ(queue.popFront(), a);
    EXPECT_FALSE(a->isQueued());
    EXPECT_EQ(queue.popBack(), c);
    EXPECT_EQ(queue.popFront(), b);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.popFront(), nullptr);
    queue.pushFront(a);
    queue.pushFront(b);
    queue.clear();
    EXPECT_FALSE(a->isQueued());
    // Only the local pointer is left, so clear has released the queue's own reference as well as
    // the queued mark.
    EXPECT_EQ(a.use_count(), 1);
}

}  // namespace
}  // namespace mrth::tarnwick
