// Item icons through the recording icon renderer and model operations: the
// drawing order of plain, noted, bought and placeholder objects, the
// camera, the text, the cache and its key, the recursion bound, the stack
// amount texts and the alpha flattening.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <vector>

#include "ModelTestSupport.h"
#include "cachebuilder/ObjTypeRecord.h"
#include "cachebuilder/SampleConfig.h"
#include "pixrecorder/RecordingIconRenderer.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/ItemIcons.h"
#include "tarnwick/morvith3/config/ObjType.h"

namespace mrth::tarnwick {
namespace {

using configtest::Log;
using configtest::ModelWorld;
using test::RecordingIconRenderer;

constexpr std::int32_t Plain = 1;
constexpr std::int32_t Stacked = 2;
constexpr std::int32_t StackedVariant = 3;
constexpr std::int32_t NoteTemplate = 10;
constexpr std::int32_t Noted = 11;
constexpr std::int32_t BoughtTemplate = 12;
constexpr std::int32_t Bought = 13;
constexpr std::int32_t PlaceholderTemplate = 14;
constexpr std::int32_t Placeholder = 15;
constexpr std::int32_t NotedCycleA = 20;
constexpr std::int32_t NotedCycleB = 21;
constexpr std::int32_t Modelless = 22;
constexpr std::int32_t NotedModelless = 23;
constexpr std::int32_t ChainStart = 30;  // 30 to 34 bought forms of the next; 35 plain
constexpr std::int32_t Cameras = 40;     // 40 on: one camera each
constexpr std::int32_t MissingIconModel = 799;

struct Camera {
    std::uint16_t zoom;
    std::uint16_t xan;
    std::int16_t offsetY;
};

// The icon cameras of objects 40 on: quarter and eighth turns (an eighth
// past the half gives a negative sine, shifted down), a turn past 2047, a
// zoom whose product needs more than 32 bits.
const Camera CameraCases[] = {
    {1000, 512, 4},   {1000, 0, 0},    {1000, 256, 0},
    {1000, 1280, -2}, {1000, 2560, 0}, {65535, 512, 0},
};

std::vector<test::ConfigFile> IconFiles() {
    std::map<std::int32_t, test::ObjTypeRecord> objs;
    auto plain = [&](std::int32_t id, std::uint16_t model) -> test::ObjTypeRecord& {
        objs[id].modelId = model;
        return objs[id];
    };
    test::ObjTypeRecord& one = plain(Plain, 700);
    one.zoom2d = 1000;
    one.xan2d = 512;
    one.yan2d = 100;
    one.zan2d = 7;
    one.offsetX2d = -3;
    one.offsetY2d = 4;
    one.iconLabel = "S";
    plain(Stacked, 701).countVariants[0] = test::ObjTypeRecord::CountVariant{StackedVariant, 5};
    plain(StackedVariant, 702);
    plain(NoteTemplate, 710).zoom2d = 500;
    objs[Noted].notedTemplateId = NoteTemplate;
    objs[Noted].notedId = Plain;
    plain(BoughtTemplate, 712);
    objs[Bought].boughtTemplateId = BoughtTemplate;
    objs[Bought].boughtId = Plain;
    plain(PlaceholderTemplate, 714);
    objs[Placeholder].placeholderTemplateId = PlaceholderTemplate;
    objs[Placeholder].placeholderId = Plain;
    objs[NotedCycleA].notedTemplateId = NoteTemplate;
    objs[NotedCycleA].notedId = NotedCycleB;
    objs[NotedCycleB].notedTemplateId = NoteTemplate;
    objs[NotedCycleB].notedId = NotedCycleA;
    plain(Modelless, MissingIconModel);
    objs[NotedModelless].notedTemplateId = NoteTemplate;
    objs[NotedModelless].notedId = Modelless;
    for (std::int32_t id = ChainStart; id < ChainStart + 5; ++id) {
        objs[id].boughtTemplateId = BoughtTemplate;
        objs[id].boughtId = static_cast<std::uint16_t>(id + 1);
    }
    plain(ChainStart + 5, 730);
    for (std::size_t i = 0; i < std::size(CameraCases); ++i) {
        test::ObjTypeRecord& obj = plain(Cameras + static_cast<std::int32_t>(i), 740);
        obj.zoom2d = CameraCases[i].zoom;
        obj.xan2d = CameraCases[i].xan;
        obj.offsetY2d = CameraCases[i].offsetY;
    }
    std::vector<test::ConfigFile> files;
    for (const auto& [id, record] : objs)
        files.push_back({ConfigGroups::Obj, id, test::EncodeObjType(record)});
    return files;
}

class ItemIconTest : public testing::Test {
protected:
    ItemIconTest()
        : m_world(IconFiles(), {700, 701, 702, 710, 712, 714, 730, 740}),
          m_icons(&m_world.recorder()),
          m_scope(m_icons) {
        setObjTypeContext(&m_world.config(), &m_world.models(), true, m_font);
        m_icons.name(m_font.get(), "font");
        m_world.recorder().setModelHeight(41);
    }
    ~ItemIconTest() override { setObjTypeContext(nullptr, nullptr, false); }

    std::shared_ptr<const Sprite> Icon(std::int32_t id, std::int32_t amount = 1,
                                       std::int32_t outline = 0, std::int32_t shadow = 0,
                                       std::int32_t textMode = 0,
                                       IconCaching caching = IconCaching::Use,
                                       std::string_view label = {}) {
        return getObjIconSprite(id, amount, outline, shadow, textMode, caching, label);
    }
    // The renderer's lines since the last call.
    Log Drawn() {
        Log lines = m_icons.log();
        m_icons.clearLog();
        return lines;
    }
    static std::uint32_t Pixel(const Sprite& sprite, std::int32_t x, std::int32_t y) {
        return sprite.m_pixels[static_cast<std::size_t>(y * sprite.m_width + x)];
    }

    std::shared_ptr<const Font> m_font = std::make_shared<Font>();
    ModelWorld m_world;
    RecordingIconRenderer m_icons;
    test::ScopedIconRenderer m_scope;
};

TEST_F(ItemIconTest, PlainIconDrawsTheModelFromItsCamera) {
    const auto icon = Icon(Plain);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->m_width, 36);
    EXPECT_EQ(icon->m_height, 32);
    // zoom 1000 at a quarter turn: s = 1000, c = 0; y = 41 / 2 + 4 + s.
    EXPECT_EQ(Drawn(),
              (Log{"bind i1", "centre 16 16", "model m1 0 100 7 512 -3 1024 4", "bind i1"}));
    // The lit model of the object, its bounds asked once for the height.
    const Log models = m_world.take();
    ASSERT_GE(models.size(), 2u);
    EXPECT_EQ(models[models.size() - 2].rfind("light ", 0), 0u);
    EXPECT_EQ(models.back(), "bounds m1 -> 41");
    // The model's half-transparent marker flattened; the rest transparent.
    EXPECT_EQ(Pixel(*icon, 16, 16), 0xFF7F7F7Fu);
    EXPECT_EQ(Pixel(*icon, 0, 0), 0u);
}

TEST_F(ItemIconTest, OutlinesShadowAndTextFollowTheModel) {
    const auto icon = Icon(Plain, 5, 2, 0x123456, 1);
    ASSERT_NE(icon, nullptr);
    // Outline 2 moves the camera 1.04 times farther: zoom 1040.
    const Log expected{"bind i1",
                       "centre 16 16",
                       "model m1 0 100 7 512 -3 1064 4",
                       "outline i1 FF000000",
                       "outline i1 FFFFFFFF",
                       "shadow i1 FF123456",
                       "bind i1",
                       "text font \"<col=ffff00>5</col>\" 0 -1 36 32 FFFF00 1 0 0 0"};
    EXPECT_EQ(Drawn(), expected);
    // The markers, flattened: even opaque colours lose a 256th.
    EXPECT_EQ(Pixel(*icon, 0, 0), 0xFFFEFEFEu);
    EXPECT_EQ(Pixel(*icon, 35, 0), 0xFF113355u);
    EXPECT_EQ(Pixel(*icon, 0, 31), 0xFF00FE00u);

    // Outline 1 alone keeps the camera; text mode 2 draws the label.
    ASSERT_NE(Icon(Plain, 1, 1, 0, 2, IconCaching::Use, "S"), nullptr);
    const Log labelled{"bind i2",
                       "centre 16 16",
                       "model m1 0 100 7 512 -3 1024 4",
                       "outline i2 FF000000",
                       "bind i2",
                       "text font \"S\" 0 -1 36 32 FFFF00 1 0 0 0"};
    EXPECT_EQ(Drawn(), labelled);
    // Other text modes draw nothing; without a font no text is drawn.
    ASSERT_NE(Icon(Plain, 1, 0, 0, 3), nullptr);
    EXPECT_EQ(m_icons.count("text"), 0u);
    setItemIconFont(nullptr);
    ASSERT_NE(Icon(Plain, 7, 0, 0, 1), nullptr);
    EXPECT_EQ(m_icons.count("text"), 0u);
}

TEST_F(ItemIconTest, ModelPositionFollowsAnglesZoomHeightAndOffsets) {
    struct Case {
        std::int32_t camera;
        std::int32_t height;
        IconCaching caching;
        const char* model;
    };
    const Case cases[] = {
        {0, 41, IconCaching::Use, "0 0 0 512 0 1024 4"},
        {0, -41, IconCaching::Use, "0 0 0 512 0 984 4"},     // h / 2 truncated toward 0
        {0, 41, IconCaching::Bypass, "0 0 0 512 0 1524 4"},  // zoom 1.5 times
        {1, 41, IconCaching::Use, "0 0 0 0 0 20 1000"},
        {2, 41, IconCaching::Use, "0 0 0 256 0 727 707"},
        {3, 40, IconCaching::Use, "0 0 0 1280 0 -690 -710"},  // (1000 x -46341) >> 16 = -708
        {4, 41, IconCaching::Use, "0 0 0 2560 0 1020 0"},     // the tables turn past 2047
        {5, 0, IconCaching::Use, "0 0 0 512 0 65535 0"},      // 65535 x 65536 needs 33 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        m_world.recorder().setModelHeight(c.height);
        clearItemIcons();
        m_icons.clearLog();
        ASSERT_NE(Icon(Cameras + c.camera, 1, 0, 0, 0, c.caching), nullptr);
        ASSERT_EQ(m_icons.count("model "), 1u);
        const std::string line = m_icons.log()[2];
        EXPECT_EQ(line.substr(line.find(' ', 6) + 1), c.model);
    }
}

TEST_F(ItemIconTest, NotedIconsDrawTheirBaseLastFromAFartherCamera) {
    const auto icon = Icon(Noted);
    ASSERT_NE(icon, nullptr);
    // The note's model is lit first (m1). The base: the plain object at
    // amount 10 with outline 1, zoom 1.5 times (1500), uncached; then the
    // note's model from its template's camera (zoom 500, no turn), the base
    // over it after the target is bound again.
    const Log expected{"bind i1",
                       "centre 16 16",
                       "model m2 0 100 7 512 -3 1524 4",
                       "outline i1 FF000000",
                       "bind i1",
                       "bind i2",
                       "centre 16 16",
                       "model m1 0 0 0 0 0 20 500",
                       "bind i2",
                       "sprite i1 0 0"};
    EXPECT_EQ(Drawn(), expected);
    EXPECT_EQ(itemIconCache().size(), 1u);
    // The base's outline marker shows through on the noted icon.
    EXPECT_EQ(Pixel(*icon, 0, 0), 0xFF000000u);
}

TEST_F(ItemIconTest, BoughtIconsDrawTheBaseOverTheModelAndPlaceholdersUnder) {
    ASSERT_NE(Icon(Bought, 3, 1, 0x10), nullptr);
    // The base keeps the amount, outline and shadow, without text, cached.
    const Log bought{"bind i1",
                     "centre 16 16",
                     "model m2 0 100 7 512 -3 1024 4",
                     "outline i1 FF000000",
                     "shadow i1 FF000010",
                     "bind i1",
                     "bind i2",
                     "centre 16 16",
                     "model m1 0 0 0 0 0 20 2000",
                     "sprite i1 0 0",
                     "outline i2 FF000000",
                     "shadow i2 FF000010",
                     "bind i2"};
    EXPECT_EQ(Drawn(), bought);
    EXPECT_EQ(itemIconCache().size(), 2u);

    ASSERT_NE(Icon(Placeholder, 3, 1), nullptr);
    // The base without outline or shadow, under the model.
    const Log placeholder{"bind i3",
                          "centre 16 16",
                          "model m2 0 100 7 512 -3 1024 4",
                          "bind i3",
                          "bind i4",
                          "centre 16 16",
                          "sprite i3 0 0",
                          "model m3 0 0 0 0 0 20 2000",
                          "outline i4 FF000000",
                          "bind i4"};
    EXPECT_EQ(Drawn(), placeholder);
}

TEST_F(ItemIconTest, StackedAmountsDrawTheirVariant) {
    ASSERT_NE(Icon(Stacked, 4), nullptr);
    ASSERT_NE(Icon(Stacked, 5), nullptr);
    const Log models = m_world.take();
    std::vector<std::string> loads;
    for (const std::string& line : models)
        if (line.rfind("load ", 0) == 0) loads.push_back(line);
    EXPECT_EQ(loads, (std::vector<std::string>{"load 701 -> d1", "load 702 -> d2"}));
}

TEST_F(ItemIconTest, EveryKeyFieldHasItsOwnEntry) {
    struct Request {
        std::int32_t id, amount, outline, shadow, textMode;
        const char* label;
    };
    const Request requests[] = {
        {Plain, 1, 0, 0, 0, ""},    {Plain, 2, 0, 0, 0, ""},   {Plain, 1, 1, 0, 0, ""},
        {Plain, 1, 0, 0x10, 0, ""}, {Plain, 1, 0, 0, 1, ""},   {Plain, 1, 0, 0, 2, "a"},
        {Plain, 1, 0, 0, 2, "b"},   {Stacked, 1, 0, 0, 0, ""},
    };
    std::vector<std::shared_ptr<const Sprite>> drawn;
    for (const Request& r : requests)
        drawn.push_back(
            Icon(r.id, r.amount, r.outline, r.shadow, r.textMode, IconCaching::Use, r.label));
    EXPECT_EQ(itemIconCache().size(), std::size(requests));
    EXPECT_EQ(m_icons.count("centre"), std::size(requests));
    m_icons.clearLog();
    // Equal keys hit: the same sprites, nothing drawn.
    for (std::size_t i = 0; i < std::size(requests); ++i) {
        const Request& r = requests[i];
        EXPECT_EQ(Icon(r.id, r.amount, r.outline, r.shadow, r.textMode, IconCaching::Use, r.label),
                  drawn[i])
            << i;
    }
    EXPECT_TRUE(m_icons.log().empty());

    // Bypassing the cache draws anew and keeps nothing.
    const auto uncached = Icon(Plain, 1, 0, 0, 0, IconCaching::Bypass);
    ASSERT_NE(uncached, nullptr);
    EXPECT_NE(uncached, drawn[0]);
    EXPECT_EQ(m_icons.count("centre"), 1u);
    EXPECT_EQ(itemIconCache().size(), std::size(requests));
}

TEST_F(ItemIconTest, MissingModelsAndBasesGiveNothingAndCacheNothing) {
    EXPECT_EQ(Icon(Modelless), nullptr);
    EXPECT_EQ(Icon(NotedModelless), nullptr);
    // A note whose base notes it back, at any depth of the cycle.
    EXPECT_EQ(Icon(NotedCycleA), nullptr);
    EXPECT_EQ(Icon(NotedCycleB, 1, 1), nullptr);
    EXPECT_EQ(itemIconCache().size(), 0u);
    EXPECT_EQ(m_icons.count("bind"), 0u);

    // Five levels of bought bases are too deep; four are drawn.
    EXPECT_EQ(Icon(ChainStart + 1), nullptr);
    EXPECT_NE(Icon(ChainStart + 2), nullptr);
    EXPECT_EQ(itemIconCache().size(), 4u);

    // No renderer, no icon.
    installIconRenderer(nullptr);
    EXPECT_EQ(Icon(Plain, 9), nullptr);
    installIconRenderer(&m_icons);
}

TEST_F(ItemIconTest, ClearingAndMembersChangesEmptyTheCache) {
    const auto first = Icon(Plain);
    ASSERT_NE(first, nullptr);
    clearItemIcons();
    EXPECT_EQ(itemIconCache().size(), 0u);
    EXPECT_EQ(itemIconCache().remaining(), 200);
    ASSERT_NE(Icon(Plain), nullptr);
    setMembersWorld(false);
    EXPECT_EQ(itemIconCache().size(), 0u);
    ASSERT_NE(Icon(Plain), nullptr);
    setMembersWorld(false);  // no change
    EXPECT_EQ(itemIconCache().size(), 1u);
}

TEST(ItemIconInventory, BuilderItemsDrawOnceAndRedrawFromTheCache) {
    ModelWorld world(test::SampleConfigFiles(), test::SampleModelIds());
    RecordingIconRenderer icons(&world.recorder());
    test::ScopedIconRenderer scope(icons);
    setObjTypeContext(&world.config(), &world.models(), true, std::make_shared<Font>());
    // Coins by the hundred, a sword, its noted and bought forms, a rune
    // and its placeholder.
    const std::pair<std::int32_t, std::int32_t> slots[] = {{0, 100}, {4, 1},  {5, 12},
                                                           {7, 1},   {6, 30}, {8, 0}};
    const auto draw = [](std::int32_t id, std::int32_t amount) {
        return getObjIconSprite(id, amount, 1, 0x333333, amount > 1 ? 1 : 0, IconCaching::Use, {});
    };
    std::vector<std::shared_ptr<const Sprite>> drawn;
    for (const auto& [id, amount] : slots) drawn.push_back(draw(id, amount));
    for (const auto& icon : drawn) EXPECT_NE(icon, nullptr);
    // Each drawn once, with the noted sword's uncached base and the rune's
    // placeholder base; the bought sword's base is the sword's own icon.
    EXPECT_EQ(icons.count("centre"), std::size(slots) + 2);
    EXPECT_EQ(icons.count("sprite"), 3u);
    EXPECT_EQ(icons.count("text"), 3u);
    icons.clearLog();
    for (std::size_t i = 0; i < std::size(slots); ++i)
        EXPECT_EQ(draw(slots[i].first, slots[i].second), drawn[i]) << i;
    EXPECT_TRUE(icons.log().empty());
    setObjTypeContext(nullptr, nullptr, false);
}

TEST(ItemIcons, StackAmountTexts) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {99999, "<col=ffff00>99999</col>"},
        {100000, "<col=ffffff>100K</col>"},
        {9999999, "<col=ffffff>9999K</col>"},
        {10000000, "<col=00ff80>10M</col>"},
        {2147483647, "<col=00ff80>2147M</col>"},
        {-5, "<col=ffff00>-5</col>"},
        {0, "<col=ffff00>0</col>"},
    };
    for (const auto& [amount, text] : cases) EXPECT_EQ(formatStackAmount(amount), text) << amount;
}

TEST(ItemIcons, FlatteningMakesPixelsOpaqueByTheirAlpha) {
    Sprite sprite(4, 1);
    const std::uint32_t pixels[] = {0x80FFFFFFu, 0u, 0x01FFFFFFu, 0xFF123456u};
    std::copy(std::begin(pixels), std::end(pixels), sprite.m_pixels.begin());
    flattenIconAlpha(sprite);
    EXPECT_EQ(std::vector<std::uint32_t>(sprite.m_pixels.begin(), sprite.m_pixels.end()),
              (std::vector<std::uint32_t>{0xFF7F7F7Fu, 0u, 0xFF000000u, 0xFF113355u}));
}

TEST(ItemIcons, KeysFallInBucketsByTheirSumAndLabelHash) {
    const ItemIconBucket bucket;
    constexpr std::uint64_t Basis = 0x811C9DC5u;
    constexpr std::uint64_t HashOfA = 0x050C5D7Eu;  // FNV-1 of "a"
    EXPECT_EQ(bucket({1, 2, 3, ""}, 211), (6 + Basis) % 211);
    EXPECT_EQ(bucket({0, 0, 0, "a"}, 211), HashOfA % 211);
    // The label is hashed up to a 0 byte; the sum wraps at 32 bits.
    EXPECT_EQ(bucket({0, 0, 0, std::string("a\0b", 3)}, 211), HashOfA % 211);
    EXPECT_EQ(bucket({-1, 2, 0, ""}, 211), (1 + Basis) % 211);
    EXPECT_EQ(itemIconCache().bucketCount(), 211u);
    EXPECT_EQ(itemIconCache().capacity(), 200u);
}

}  // namespace
}  // namespace mrth::tarnwick
