// Component sprites, masks and fonts through their caches, with a recording
// sprite loader; the caches' least-recently-used rule and text keys.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cachebuilder/InMemoryArchive.h"
#include "pixrecorder/RecordingSpriteLoader.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/ComponentGraphics.h"
#include "tarnwick/morvith3/interface/LruCache.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::tarnwick {
namespace {

// A second calculation of the hash to compare against, in 64 bits with the modulo written out
// instead of relying on 32-bit wraparound. Reading the text as unsigned char keeps bytes from 0x80
// up from being sign-extended before the xor.
std::uint32_t ReferenceFnv1(const std::string& text) {
    std::uint64_t hash = 2166136261u;
    for (const unsigned char c : text) hash = ((hash * 16777619u) % 4294967296u) ^ c;
    return static_cast<std::uint32_t>(hash);
}

TEST(LruCache, Fnv1MultipliesThenXors) {
    // With no bytes to mix in, the result is the starting value, 2166136261.
    EXPECT_EQ(fnv1Hash(""), 0x811C9DC5u);
    // The order of steps shows here: the start value times the prime is 0x050C5D1F modulo 2^32,
    // and xor with 'a' (0x61) gives 0x050C5D7E. Xor first would give another number.
    EXPECT_EQ(fnv1Hash("a"), 0x050C5D7Eu);
    // The last text holds bytes above 0x7F, which would hash differently if read as signed
    // characters.
    for (const std::string text : {"foobar", "http://a.test/x.png", "0000", "\x7f\x80\xff"})
        EXPECT_EQ(fnv1Hash(text), ReferenceFnv1(text)) << text;
    // Bytes after a 0 byte are not hashed.
    EXPECT_EQ(fnv1Hash(std::string("ab\0cd", 5)), fnv1Hash("ab"));
}

TEST(LruCache, TwoTextsOfOneHashStayApart) {
    const std::string first = "http://a.test/89a4e84a.png";
    const std::string second = "http://a.test/8c061e5d.png";
    // The premise of the test: without a real collision the checks below would pass even for a
    // cache that compares hashes alone.
    ASSERT_EQ(fnv1Hash(first), fnv1Hash(second));
    TextLruCache<int> cache(10, 11);
    cache.put(first, std::make_shared<int>(1));
    // The hash matches but the text does not, so this must be a miss and not the first text's
    // value.
    EXPECT_EQ(cache.find(second), nullptr);
    cache.put(second, std::make_shared<int>(2));
    EXPECT_EQ(*cache.find(first), 1);
    EXPECT_EQ(*cache.find(second), 2);
    // Removal has to pick the right entry among those sharing the hash; the other one stays.
    cache.remove(first);
    EXPECT_EQ(cache.find(first), nullptr);
    EXPECT_EQ(*cache.find(second), 2);
}

TEST(LruCache, LeastRecentOutHitsMoveBackBudgetReturned) {
    LruCache<int> cache(200, 199);
    for (int i = 0; i < 200; ++i)
        cache.put(static_cast<std::uint64_t>(i), std::make_shared<int>(i));
    // 200 entries at a charge of one each use up the whole budget, so the next new key must push
    // one out.
    EXPECT_EQ(cache.remaining(), 0);
    // Entry 0 is used every frame: it stays; 1 is the least recent.
    ASSERT_NE(cache.find(0), nullptr);
    // The find above moved 0 to the recent end, leaving 1 as the oldest. Without that hit, 0 would
    // have been the one to go.
    cache.put(200, std::make_shared<int>(200));
    EXPECT_TRUE(cache.contains(0));
    EXPECT_FALSE(cache.contains(1));
    EXPECT_EQ(cache.size(), 200u);

    // A re-put replaces without another charge.
    cache.put(5, std::make_shared<int>(-5));
    EXPECT_EQ(*cache.find(5), -5);
    EXPECT_EQ(cache.size(), 200u);
    EXPECT_EQ(cache.remaining(), 0);

    // Removing an entry gives its charge back, from 0 to 1, and clearing restores the full 200.
    cache.remove(5);
    EXPECT_EQ(cache.remaining(), 1);
    cache.clear();
    EXPECT_EQ(cache.remaining(), 200);
    EXPECT_EQ(cache.size(), 0u);
}

// A width x height sprite at (x offset, y offset) of a full image, pixels
// given row by row (0 transparent).
std::shared_ptr<Sprite> MakeSprite(std::int32_t width, std::int32_t height,
                                   std::vector<std::uint32_t> pixels, std::int32_t fullWidth = 0,
                                   std::int32_t fullHeight = 0, std::int32_t xOffset = 0,
                                   std::int32_t yOffset = 0) {
    // The list must not hold more than width x height pixels, since it is copied by index without
    // a check. A full size of 0 means the sprite is not trimmed and fills its image.
    auto sprite = std::make_shared<Sprite>(width, height);
    for (std::size_t i = 0; i < pixels.size(); ++i) sprite->m_pixels[i] = pixels[i];
    sprite->m_fullWidth = fullWidth != 0 ? fullWidth : width;
    sprite->m_fullHeight = fullHeight != 0 ? fullHeight : height;
    sprite->m_xOffset = xOffset;
    sprite->m_yOffset = yOffset;
    return sprite;
}

TEST(ComponentSpriteEffects, FlipsMirrorPixelsAndOffsets) {
    Component c(1);
    c.flipVertical = true;
    c.flipHorizontal = true;
    auto sprite = MakeSprite(3, 2, {1, 2, 3, 4, 5, 6}, 10, 8, 1, 2);
    c.applySpriteEffects(*sprite);
    // A flip mirrors the place in the full image too. The sprite has 2 rows above it and 2 of its
    // own out of 8, so the 4 rows that were below become the new offset. Horizontally, 10 - 1 - 3
    // = 6.
    EXPECT_EQ(sprite->m_yOffset, 8 - 2 - 2);
    EXPECT_EQ(sprite->m_xOffset, 10 - 1 - 3);
    // Both flips together turn the image by half a turn, which reverses the row-by-row pixel
    // order.
    const std::uint32_t expected[] = {6, 5, 4, 3, 2, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(sprite->m_pixels[static_cast<std::size_t>(i)], expected[i]);
}

TEST(ComponentSpriteEffects, OutlineTwoAroundALonePixel) {
    Component c(1);
    c.outline = 2;
    // One opaque pixel trimmed out of a 7 x 7 image.
    auto sprite = MakeSprite(1, 1, {0xFF0000}, 7, 7, 3, 3);
    c.applySpriteEffects(*sprite);
    // The sprite grows by the outline on every side, 1 + 2 + 2 = 5, and its offset moves from 3 to
    // 1 so the original pixel keeps its place in the full image.
    ASSERT_EQ(sprite->m_width, 5);
    ASSERT_EQ(sprite->m_height, 5);
    EXPECT_EQ(sprite->m_xOffset, 1);
    for (std::int32_t y = 0; y < 5; ++y) {
        for (std::int32_t x = 0; x < 5; ++x) {
            // Rings are counted in horizontal plus vertical steps from the centre, so they form
            // diamonds and the corners stay transparent. The inner ring is 0x000001 rather than 0
            // because a 0 pixel is transparent.
            const std::int32_t distance = std::abs(x - 2) + std::abs(y - 2);
            const std::uint32_t expected = distance == 0   ? 0xFF0000u
                                           : distance == 1 ? 0x000001u
                                           : distance == 2 ? 0xFFFFFFu
                                                           : 0u;
            EXPECT_EQ(sprite->pixel(x, y), expected) << x << "," << y;
        }
    }
}

TEST(ComponentSpriteEffects, OutlineCannotGrowAFullSizeSprite) {
    Component c(1);
    c.outline = 1;
    // The sprite already fills its 3 x 3 image, so there is no margin to grow into. The outline of
    // the corner pixel appears just to its right and below; the diagonal neighbour stays empty.
    auto sprite = MakeSprite(3, 3, {7, 0, 0, 0, 0, 0, 0, 0, 0});
    c.applySpriteEffects(*sprite);
    EXPECT_EQ(sprite->m_width, 3);
    EXPECT_EQ(sprite->m_height, 3);
    EXPECT_EQ(sprite->pixel(1, 0), 1u);
    EXPECT_EQ(sprite->pixel(0, 1), 1u);
    EXPECT_EQ(sprite->pixel(1, 1), 0u);
}

TEST(ComponentSpriteEffects, ShadowOfALonePixelIsOnePixelDownRight) {
    Component c(1);
    c.shadowColour = 0x123456;
    // The 9 is at index 5, which in a 4-wide sprite is (1, 1), so its shadow belongs at (2, 2).
    auto sprite = MakeSprite(4, 4, {0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    c.applySpriteEffects(*sprite);
    int coloured = 0;
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 4; ++x) coloured += sprite->pixel(x, y) != 0 ? 1 : 0;
    // The count allows for the pixel and one shadow pixel, so a shadow that spread or repeated
    // would fail here.
    EXPECT_EQ(coloured, 2);
    EXPECT_EQ(sprite->pixel(2, 2), 0x123456u);
}

// Gives each test empty caches, an in-memory archive and a recording loader. The caches are
// reached through free functions and outlive a test, so they are cleared on both sides; otherwise
// a sprite cached by one test could answer in the next. The scope object takes the loader, so it
// must be declared after it: members are built in declaration order and destroyed in reverse.
class ComponentGraphicsTest : public ::testing::Test {
protected:
    ComponentGraphicsTest() : m_archive({}, 8, ArchiveOptions{}), m_scope(m_loader) {
        clearCaches();
        setComponentGraphicsArchives(&m_archive.archive(), &m_archive.archive(),
                                     &m_archive.archive());
    }
    // This body runs before the members are destroyed, so the archive pointers are withdrawn while
    // the archive still exists.
    ~ComponentGraphicsTest() override {
        clearCaches();
        setComponentGraphicsArchives(nullptr, nullptr, nullptr);
    }
    static void clearCaches() {
        componentSpriteCache().clear();
        spriteMaskCache().clear();
        webImageCache().clear();
        webImageEffectCache().clear();
        componentModelCache().clear();
        componentFontCache().clear();
    }
    static std::unique_ptr<Component> SpriteComponent(std::int32_t spriteId) {
        auto c = std::make_unique<Component>(1);
        c->newFormat = true;
        c->type = Component::TypeSprite;
        c->spriteId = spriteId;
        return c;
    }

    test::InMemoryArchive m_archive;
    test::RecordingSpriteLoader m_loader;
    test::ScopedSpriteLoader m_scope;
};

TEST_F(ComponentGraphicsTest, EqualEffectsShareOneEntry) {
    m_loader.addSprite(5, 4, 4, 0xFF00FF00u);
    auto a = SpriteComponent(5);
    auto b = SpriteComponent(5);
    a->shadowColour = b->shadowColour = 0x00FF00;
    bool ready = false;
    const auto first = a->getSprite(false, ready);
    ASSERT_TRUE(ready);
    ASSERT_NE(first, nullptr);
    // Equal pointers show that the second component got the cached sprite, and the loader's count
    // of one confirms that nothing was loaded again.
    EXPECT_EQ(b->getSprite(false, ready), first);
    EXPECT_EQ(m_loader.count("sprite 5"), 1u);

    // Another shadow colour: a second entry; bits above 24 do not count.
    b->shadowColour = 0x0000FF;
    const auto second = b->getSprite(false, ready);
    EXPECT_NE(second, first);
    // Just the low 24 bits enter the key, so this colour counts as 0x00FF00 and finds the first
    // entry. Three colours were asked for, yet two entries exist.
    b->shadowColour = 0x01000000 | 0x00FF00;
    EXPECT_EQ(b->getSprite(false, ready), first);
    EXPECT_EQ(componentSpriteCache().size(), 2u);
    EXPECT_EQ(componentSpriteKey(*a, 5), componentSpriteKey(*b, 5));
}

TEST_F(ComponentGraphicsTest, SpriteKeyPacksEveryField) {
    auto c = SpriteComponent(-1);
    c->outline = 2;
    c->flipVertical = true;
    c->flipHorizontal = true;
    c->shadowColour = -1;  // unsigned: only 24 bits survive
    const std::uint64_t key = componentSpriteKey(*c, -1);
    // The fields are added, not or-ed: an id of -1 extends to 64 one bits, and or-ing anything
    // into that would change nothing. The shift by 40 drops the top 8 bits of the colour. The
    // flags and colour sum to 0xFFFFFFE000000000, and adding the id, that is -1, wraps to
    // 0xFFFFFFDFFFFFFFFF.
    EXPECT_EQ(key, 0xFFFFFFFFFFFFFFFFull + (2ull << 36) + (1ull << 38) + (1ull << 39) +
                       (0xFFFFFFFFull << 40));
}

TEST_F(ComponentGraphicsTest, ReadinessOfSpritesAndMasks) {
    m_loader.addSprite(5, 3, 2, 0xFFFFFFFFu);
    auto c = SpriteComponent(5);
    c->activeSpriteId = -1;
    bool ready = false;
    // Active -1 shows nothing.
    EXPECT_EQ(c->getSprite(true, ready), nullptr);
    EXPECT_TRUE(ready);
    // Its mask falls back to the sprite id; a row without a transparent
    // pixel spans the width.
    const auto mask = c->getSpriteMask(true, ready);
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(ready);
    EXPECT_EQ(mask->spriteId, 5);
    EXPECT_EQ(mask->width, 3);
    EXPECT_EQ(mask->starts, (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(mask->lengths, (std::vector<std::int32_t>{3, 3}));

    // Not there yet: not ready, nothing kept.
    auto missing = SpriteComponent(9);
    EXPECT_EQ(missing->getSprite(false, ready), nullptr);
    EXPECT_FALSE(ready);
    EXPECT_EQ(missing->getSpriteMask(false, ready), nullptr);
    EXPECT_FALSE(ready);
    // The earlier miss must not have been remembered, or the sprite would stay missing after it
    // arrives.
    m_loader.addSprite(9);
    EXPECT_NE(missing->getSprite(false, ready), nullptr);
    EXPECT_TRUE(ready);
}

TEST_F(ComponentGraphicsTest, MaskRowsSpanFromFirstToLastTransparentPixelOfTheFullImage) {
    // A 2 x 2 sprite trimmed at (1, 0) of a 5 x 3 image; its second row has
    // a hole. Full image rows: .XX.. / .X... / .....
    m_loader.addSprite(6, 1, 1, 0xFFFFFFFFu);
    auto c = SpriteComponent(6);
    bool ready = false;
    // The first call loads and caches a plain sprite; the put below then replaces it under the
    // same key, so the mask is built from the hand-made pixels.
    ASSERT_NE(c->getSprite(false, ready), nullptr);
    auto trimmed = MakeSprite(2, 2, {1, 1, 1, 0}, 5, 3, 1, 0);
    componentSpriteCache().put(componentSpriteKey(*c, 6), trimmed);
    const auto mask = c->getSpriteMask(false, ready);
    ASSERT_NE(mask, nullptr);
    // The rows cover the full 5 x 3 image, not the 2 x 2 sprite. Row 0 is opaque at columns 1 and
    // 2, but columns 0 and 4 are transparent, so its span starts at 0 and is 5 long. The untouched
    // last row spans everything as well.
    EXPECT_EQ(mask->starts, (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_EQ(mask->lengths, (std::vector<std::int32_t>{5, 5, 5}));

    auto holes = MakeSprite(5, 2, {1, 0, 1, 0, 1, 1, 1, 0, 1, 1});
    componentSpriteCache().put(componentSpriteKey(*c, 6), holes);
    // The mask has its own cache, so without this the next call could return the mask of the
    // trimmed sprite.
    spriteMaskCache().clear();
    const auto second = c->getSpriteMask(false, ready);
    // Row 0 is transparent at columns 1 and 3, giving start 1 and length 3 with the opaque column
    // 2 inside the span. Row 1 has a single hole at column 2, giving length 1.
    EXPECT_EQ(second->starts, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(second->lengths, (std::vector<std::int32_t>{3, 1}));
}

TEST_F(ComponentGraphicsTest, FontReadiness) {
    m_loader.addFont(3);
    Component c(1);
    bool ready = false;
    // With no font wanted there is nothing to wait for, so the answer is ready at once.
    EXPECT_EQ(c.getFont(ready), nullptr);  // no font id
    EXPECT_TRUE(ready);
    c.fontId = 3;
    const auto font = c.getFont(ready);
    EXPECT_NE(font, nullptr);
    EXPECT_TRUE(ready);
    EXPECT_EQ(c.getFont(ready), font);
    EXPECT_EQ(m_loader.count("font 3"), 1u);
    // Font 4 was not added to the loader, so unlike the case without an id this one reports not
    // ready.
    c.fontId = 4;
    EXPECT_EQ(c.getFont(ready), nullptr);
    EXPECT_FALSE(ready);
}

TEST_F(ComponentGraphicsTest, AddressOtherThanWebFallsBackToTheSpriteId) {
    m_loader.addSprite(5);
    auto c = SpriteComponent(5);
    c->spriteUrl = "file:///etc/passwd";
    bool ready = false;
    // Never fetched: the image answers as a failed download at once.
    EXPECT_NE(c->getSprite(false, ready), nullptr);
    EXPECT_TRUE(ready);
    // The failure itself is kept as an entry, so the address is known to have been tried although
    // it yields no image.
    EXPECT_TRUE(webImageCache().contains(c->spriteUrl));
    EXPECT_EQ(c->getWebImage(), nullptr);
}

TEST(ComponentPredicates, OptionsAndInputPredicates) {
    Component c(1);
    c.setOption(3, "Use");
    // Setting index 3 on an empty list grows it to 4 entries; setting index 1 afterwards fills an
    // existing entry and leaves the size alone.
    ASSERT_EQ(c.options.size(), 4u);
    EXPECT_EQ(c.options[3], "Use");
    c.setOption(1, "Drop");
    EXPECT_EQ(c.options.size(), 4u);
    EXPECT_EQ(c.options[1], "Drop");

    struct Case {
        bool newFormat, detached, hasListeners;
        std::int32_t type, contentType, hostedSlot;
        bool clips, ignores, ownPresses;
    };
    // The first row is the baseline: an attached new-format sprite clips input and nothing else.
    // The next two change one field each, detaching or using the old format, and both lose the
    // clipping. In the last three, listeners, a content type or a hosted slot makes a text ignore
    // the server flags; slot 0 counts as hosted, while -1 is none.
    const Case cases[] = {
        {true, false, false, Component::TypeSprite, 0, -1, true, false, false},
        {true, true, false, Component::TypeSprite, 0, -1, false, false, false},
        {false, false, false, Component::TypeSprite, 0, -1, false, true, false},
        {true, false, false, Component::TypeTextField, 0, -1, false, true, true},
        {true, false, false, Component::TypeSpecial, 0, -1, true, true, true},
        {true, false, false, Component::TypeLayer, 0, -1, true, true, false},
        {true, false, true, Component::TypeText, 0, -1, true, true, false},
        {true, false, false, Component::TypeText, 1338, -1, true, true, false},
        {true, false, false, Component::TypeText, 0, 0, true, true, false},
    };
    for (const Case& t : cases) {
        // A fresh component for each row keeps one case's fields from carrying over into the next.
        Component p(1);
        p.newFormat = t.newFormat;
        p.detached = t.detached;
        p.hasListeners = t.hasListeners;
        p.type = t.type;
        p.contentType = t.contentType;
        p.hostedSlot = t.hostedSlot;
        EXPECT_EQ(p.clipsInputToBox(), t.clips) << t.type;
        EXPECT_EQ(p.ignoresServerFlags(), t.ignores) << t.type;
        EXPECT_EQ(p.handlesOwnPresses(), t.ownPresses) << t.type;
    }
}

}  // namespace
}  // namespace mrth::tarnwick
