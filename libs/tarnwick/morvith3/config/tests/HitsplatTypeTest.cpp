// Health bar and hitsplat records, multi-hitsplats, the amount text and
// the sprite and font getters through the recording sprite loader.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/HitsplatRecords.h"
#include "cachebuilder/SampleConfig.h"
#include "pixrecorder/RecordingSpriteLoader.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/HealthBarType.h"
#include "tarnwick/morvith3/config/HitsplatType.h"
#include "tarnwick/morvith3/config/Varps.h"

namespace mrth::tarnwick {
namespace {

using configtest::Bytes;
using configtest::Decode;
using SpriteLog = std::vector<std::string>;

// Each row is a whole record, opcodes with their operands up to the closing 0, and a check of the
// fields it should set.
TEST(HealthBarType, DecodesItsOpcodes) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::function<void(const HealthBarType&)> check;
    };
    const Case cases[] = {
        {"smart 7F FF is no sprite; a four-byte smart",
         {7, 0x7F, 0xFF, 8, 0x80, 0x01, 0x23, 0x45, 0},
         [](const HealthBarType& bar) {
             // A first byte below 0x80 means the two-byte form, whose largest value, 0x7FFF, is
             // read as -1.
             EXPECT_EQ(bar.m_frontSpriteId, -1);
             // The top bit of 0x80 selects the four-byte form and is dropped from the value: 80 01
             // 23 45 gives 0x12345.
             EXPECT_EQ(bar.m_backSpriteId, 0x12345);
         }},
        {"4 fades from the start, 11 later; unknown opcodes carry nothing",
         {4, 99, 11, 0x01, 0x00, 1, 0xFF, 0xFF, 6, 200, 0},
         [](const HealthBarType& bar) {
             // Opcode 11 comes after 4 and its value 0x0100 wins. Opcode 99 must take no operand,
             // or the 11 would be swallowed and the rest misread.
             EXPECT_EQ(bar.m_fadeStart, 256);
             // Read unsigned: FF FF is 65535, not -1.
             EXPECT_EQ(bar.m_opcode1Value, 65535);
             EXPECT_EQ(bar.m_opcode6Value, 200);
         }},
        {"nothing set keeps the defaults",
         {0},
         [](const HealthBarType& bar) {
             EXPECT_EQ(bar, HealthBarType());
             EXPECT_EQ(bar.m_width, 30);
             EXPECT_EQ(bar.m_step, 1);
             EXPECT_EQ(bar.m_groupKey, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts true, so the check below passes only if decoding writes false.
        bool refused = true;
        c.check(*Decode<HealthBarType>(c.bytes, refused));
        EXPECT_FALSE(refused);
    }
}

TEST(HitsplatType, DecodesItsOpcodes) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::function<void(const HitsplatType&)> check;
    };
    const Case cases[] = {
        {"7, 10 and 13 signed; 2 a medium",
         {7, 0xFF, 0xF6, 10, 0x00, 0x14, 13, 0x80, 0x00, 2, 0x12, 0x34, 0x56, 0},
         [](const HitsplatType& splat) {
             // FF F6 is 65526 unsigned, and less 65536 it is -10.
             EXPECT_EQ(splat.m_moveX, -10);
             EXPECT_EQ(splat.m_moveY, 20);
             EXPECT_EQ(splat.m_textOffsetY, -32768);
             EXPECT_EQ(splat.m_textColour, 0x123456);
         }},
        {"8 reads a text after a 0 byte; another first byte is an empty text",
         {8, 0, '%', '1', 0, 9, 0, 5, 0},
         [](const HitsplatType& splat) {
             // The 0 after opcode 8 is a prefix, not part of the text; the text then runs to the
             // next 0. Opcode 9 must follow directly for the duration to read 5.
             EXPECT_EQ(splat.m_text, "%1");
             EXPECT_EQ(splat.m_duration, 5);
         }},
        {"8 with a first byte 1",
         {8, 1, 12, 7, 0},
         [](const HitsplatType& splat) {
             // The prefix 1 is used up and nothing else is read for the text, so 12 is the next
             // opcode and 7 its value.
             EXPECT_EQ(splat.m_text, "");
             EXPECT_EQ(splat.m_extraValue, 7);
         }},
        {"sprites in field order from opcodes 3, 5, 4, 6",
         {3, 0, 1, 5, 0, 2, 4, 0, 3, 6, 0x7F, 0xFF, 1, 0, 9, 0},
         [](const HitsplatType& splat) {
             // Opcode 5 fills the second sprite and opcode 4 the third, so the numeric order of
             // the opcodes is not the order of the fields.
             EXPECT_EQ(splat.m_firstSpriteId, 1);
             EXPECT_EQ(splat.m_secondSpriteId, 2);
             EXPECT_EQ(splat.m_thirdSpriteId, 3);
             EXPECT_EQ(splat.m_fourthSpriteId, -1);
             EXPECT_EQ(splat.m_fontId, 9);
         }},
        {"17: varbit, varp, n, n + 1 ids, and a fallback of -1",
         {17, 0xFF, 0xFF, 0x00, 0x05, 2, 0, 10, 0, 11, 0, 12, 0},
         [](const HitsplatType& splat) {
             // FF FF means no varbit, which leaves varp 5 to choose the entry.
             EXPECT_EQ(splat.m_subTypes.m_varbit, -1);
             EXPECT_EQ(splat.m_subTypes.m_varp, 5);
             // The count 2 announces three ids. The fallback is stored as the last entry, and
             // opcode 17 carries none, so -1 is added.
             EXPECT_EQ(splat.m_subTypes.m_ids, (std::vector<std::int32_t>{10, 11, 12, -1}));
         }},
        {"18: the fallback before the count",
         {18, 0x00, 0x03, 0xFF, 0xFF, 0x00, 0x14, 0, 0xFF, 0xFF, 0},
         [](const HitsplatType& splat) {
             EXPECT_EQ(splat.m_subTypes.m_varbit, 3);
             EXPECT_EQ(splat.m_subTypes.m_varp, -1);
             // The fallback 0x0014 is read before the count but still stored last. Count 0 means
             // one id, here FF FF, which becomes -1.
             EXPECT_EQ(splat.m_subTypes.m_ids, (std::vector<std::int32_t>{-1, 20}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool refused = true;
        c.check(*Decode<HitsplatType>(c.bytes, refused));
        EXPECT_FALSE(refused);
    }
    // Sub types with more ids than bytes refuse the record.
    bool refused = false;
    (void)Decode<HitsplatType>({17, 0, 0, 0, 0, 200, 0, 1, 0}, refused);
    // The count 200 announces 201 ids of two bytes each, 402 bytes, and only three remain.
    EXPECT_TRUE(refused);
}

// Multi-hitsplats 1 (ids 10, 11, 12 over varp 5) and 2 (fallback 20 over
// varp 6, ids 10 and 11); the plain types 10, 11, 12 and 20.
std::vector<test::ConfigFile> MultiFiles() {
    std::vector<test::ConfigFile> files;
    test::HitsplatRecord one;
    one.subTypes = test::TransformList{0xFFFF, 5, std::nullopt, {10, 11, 12}};
    test::HitsplatRecord two;
    two.subTypes = test::TransformList{0xFFFF, 6, std::uint16_t{20}, {10, 11}};
    files.push_back({ConfigGroups::Hitsplat, 1, test::EncodeHitsplat(one)});
    files.push_back({ConfigGroups::Hitsplat, 2, test::EncodeHitsplat(two)});
    for (const std::uint16_t id : {10, 11, 12, 20}) {
        test::HitsplatRecord plain;
        // A different duration for each id keeps the plain records distinct.
        plain.duration = id;
        files.push_back({ConfigGroups::Hitsplat, id, test::EncodeHitsplat(plain)});
    }
    return files;
}

// The variable's value is an index into the ids; a value that is negative or past them takes the
// fallback. For type 2, value 1 gives 11, while 2, 9 and -1 give 20. Type 1 has no fallback, so 3
// and -1 show nothing.
TEST(HitsplatType, MultiHitsplatsResolveByTheirVariable) {
    test::InMemoryConfigArchive config(MultiFiles());
    configtest::ScopedConfigArchive scope(config.archive());
    struct Case {
        std::int32_t type;
        std::int32_t value;
        std::int32_t shown;  // -1: none
    };
    const Case cases[] = {
        {1, 0, 10}, {1, 1, 11}, {1, 2, 12}, {1, 3, -1},  {1, -1, -1},
        {2, 1, 11}, {2, 2, 20}, {2, 9, 20}, {2, -1, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " value " << c.value);
        // Type 1 reads varp 5 and type 2 reads varp 6, so writing both lets one loop serve all the
        // rows.
        writeVarp(5, c.value);
        writeVarp(6, c.value);
        const auto shown = getHitsplatType(c.type)->resolve();
        if (c.shown == -1) {
            EXPECT_EQ(shown, nullptr);
        } else {
            // Compares the objects themselves, so resolve() must return the same instance that a
            // lookup by id gives.
            EXPECT_EQ(shown, getHitsplatType(c.shown));
        }
    }
    // The varps are global; later tests, and the checks below, start from zeros.
    varps().fill(0);
    // A plain hitsplat shows itself.
    const auto plain = getHitsplatType(10);
    EXPECT_EQ(plain->resolve(), plain);
    // A varp id past the array reads 0 through the checked accessor.
    bool refused = true;
    // The varp is 0x0FA0, 4000. Reading it as 0 picks the first id, 11, and the record itself is
    // not refused.
    const auto outside =
        Decode<HitsplatType>({17, 0xFF, 0xFF, 0x0F, 0xA0, 1, 0, 11, 0, 12, 0}, refused);
    EXPECT_FALSE(refused);
    EXPECT_EQ(outside->resolve(), getHitsplatType(11));
}

// The text as the records define it: the first "%1" from the start
// replaced, again and again.
std::string ReplacedOneByOne(std::string text, std::int32_t amount) {
    // Searches from the start each time, because inserted digits can complete a mark with a '%'
    // before them. The loop ends because each round removes one '%' and a number never adds one.
    for (std::size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1"))
        text.replace(at, 2, std::to_string(amount));
    return text;
}

TEST(HitsplatType, TextReplacesEveryAmountMark) {
    HitsplatType splat;
    splat.m_text = "%1/%1";
    EXPECT_EQ(splat.getText(1234), "1234/1234");
    splat.m_text = "no mark";
    EXPECT_EQ(splat.getText(1234), "no mark");
    splat.m_text = "%%1";  // the digits make a new mark with the '%' before
    // With 1234, "%%1" becomes "%1234", whose first two characters are a new mark, and then
    // "1234234". With 5 it becomes "%5", which holds no mark.
    EXPECT_EQ(splat.getText(1234), "1234234");
    EXPECT_EQ(splat.getText(5), "%5");
    // Every text of '%', '1' and 'x' up to six long, against the one by one
    // replacement.
    const char letters[] = {'%', '1', 'x'};
    // Count is 3 to the power of length, so the lengths 0 to 6 give 1 + 3 + 9 + ... + 729 = 1093
    // texts.
    for (std::size_t length = 0, count = 1; length <= 6; ++length, count *= 3) {
        for (std::size_t code = 0; code < count; ++code) {
            std::string text;
            // The base-3 digits of code choose the letters, lowest digit first, so each code gives
            // a different text.
            for (std::size_t rest = code, i = 0; i < length; ++i, rest /= 3)
                text += letters[rest % 3];
            splat.m_text = text;
            // The amounts 1, 12 and 111 begin with '1' and can form new marks; 5, -7 and 0 cannot.
            for (const std::int32_t amount : {1, 12, 5, -7, 0, 111})
                ASSERT_EQ(splat.getText(amount), ReplacedOneByOne(text, amount))
                    << '"' << text << "\" " << amount;
        }
    }
}

// Installs the sample config for both record types and routes sprite and font loads to a recording
// loader. The loader is declared before the scope that uses it and so outlives it.
class SpriteGetterTest : public testing::Test {
protected:
    SpriteGetterTest() : m_config(test::SampleConfigFiles()), m_scope(m_loader) {
        setHealthBarTypeArchives(&m_config.archive(), &m_config.archive());
        setHitsplatTypeArchives(&m_config.archive(), &m_config.archive(), &m_config.archive());
    }
    // Runs before the members are destroyed, so the global archive pointers are reset while
    // m_config still exists.
    ~SpriteGetterTest() override {
        setHealthBarTypeArchives(nullptr, nullptr);
        setHitsplatTypeArchives(nullptr, nullptr, nullptr);
    }
    // Copies the log and then empties it, so each call returns just the loads since the one
    // before.
    SpriteLog Loaded() {
        SpriteLog lines = m_loader.log();
        m_loader.clearLog();
        return lines;
    }

    test::InMemoryConfigArchive m_config;
    test::RecordingSpriteLoader m_loader;
    test::ScopedSpriteLoader m_scope;
};

TEST_F(SpriteGetterTest, SpritesLoadOnceAndAreAskedForUntilAvailable) {
    // Sample health bar 0 names sprites 44 and 45; only 44 loads at first.
    m_loader.addSprite(44);
    const auto bar = getHealthBarType(0);
    const auto front = bar->getFrontSprite();
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(bar->getBackSprite(), nullptr);
    // The same object as before; the log below shows that sprite 44 was requested once.
    EXPECT_EQ(bar->getFrontSprite(), front);
    EXPECT_EQ(bar->getBackSprite(), nullptr);
    // A successful load is kept, but a failed one is not: sprite 45 is requested on both calls.
    EXPECT_EQ(Loaded(), (SpriteLog{"sprite 44 -> s44", "sprite 45 -> none", "sprite 45 -> none"}));
    m_loader.addSprite(45);
    EXPECT_NE(bar->getBackSprite(), nullptr);
    (void)bar->getBackSprite();
    // One line for two calls: once sprite 45 has loaded, it is kept as well.
    EXPECT_EQ(Loaded(), (SpriteLog{"sprite 45 -> s45"}));
    // Health bar 1 has no front sprite: nothing is asked for; its back
    // sprite is 32767, in the four-byte form.
    (void)getHealthBarType(1)->getFrontSprite();
    (void)getHealthBarType(1)->getBackSprite();
    EXPECT_EQ(Loaded(), (SpriteLog{"sprite 32767 -> none"}));
}

TEST_F(SpriteGetterTest, HitsplatSpritesAndFonts) {
    for (const std::int32_t group : {40, 41, 42, 43}) m_loader.addSprite(group, 2, 2);
    m_loader.addFont(2);
    const auto damage = getHitsplatType(0);
    EXPECT_NE(damage->getFirstSprite(), nullptr);
    EXPECT_NE(damage->getSecondSprite(), nullptr);
    EXPECT_NE(damage->getThirdSprite(), nullptr);
    EXPECT_NE(damage->getFourthSprite(), nullptr);
    const auto font = damage->getFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(damage->getFont(), font);
    // One line per getter, although getFont() was called twice.
    EXPECT_EQ(Loaded(), (SpriteLog{"sprite 40 -> s40", "sprite 41 -> s41", "sprite 42 -> s42",
                                   "sprite 43 -> s43", "font 2 0 -> f2"}));
    // The heal splat has no font and a sprite not yet there.
    const auto heal = getHitsplatType(2);
    EXPECT_EQ(heal->getFont(), nullptr);
    EXPECT_EQ(heal->getFirstSprite(), nullptr);
    EXPECT_EQ(heal->getSecondSprite(), nullptr);
    // Three getters leave one line: those without an id ask the loader for nothing. 74565 is
    // 0x12345, too large for a two-byte smart.
    EXPECT_EQ(Loaded(), (SpriteLog{"sprite 74565 -> none"}));
    EXPECT_EQ(heal->getText(12), "12/12");
}

// While the group is held, the getter still returns a record, one equal to a default-built bar,
// rather than null.
TEST_F(SpriteGetterTest, APendingHealthBarHasItsDefaults) {
    test::InMemoryConfigArchive held(test::SampleConfigFiles());
    held.hold(ConfigGroups::HealthBar);
    setHealthBarTypeArchives(&held.archive(), &held.archive());
    EXPECT_EQ(*getHealthBarType(0), HealthBarType());
    held.release(ConfigGroups::HealthBar);
    // The archives are set again after the release, so this test does not show whether a record
    // read while Pending would update by itself.
    setHealthBarTypeArchives(&held.archive(), &held.archive());
    // The sample's own width; the default is 30.
    EXPECT_EQ(getHealthBarType(0)->m_width, 40);
}

}  // namespace
}  // namespace mrth::tarnwick
