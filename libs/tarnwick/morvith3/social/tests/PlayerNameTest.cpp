// Canonical keys, equality, order and hash of player names.

#include <gtest/gtest.h>

#include <string>

#include "tarnwick/morvith3/social/PlayerName.h"

namespace mrth::tarnwick {
namespace {

TEST(PlayerName, CanonicalKeys) {
    struct Case {
        const char* text;
        std::int32_t kind;
        const char* key;
    };
    const Case cases[] = {
        {"  Ann-Marie_", 0, "ann_marie"},
        {"a  b", 0, "a__b"},  // interior separators are not merged
        {"Stra\xC3\x9F"
         "e",
         0, "strabe"},
        {"\xC5\xB8ves", 0, "yves"},
        {"\xC3\x9Cmit", 0, "umit"},
        {"\xC3\x85sa", 0, "sa"},  // A with ring is dropped
        {"L\xC3\xAC"
         "a",
         0, "la"},  // i with grave is dropped
        {"\xC3\x87"
         "a\xC3\xB1"
         "o",
         0, "cano"},
        {"Bob!", 0, "bob"},
        {"[Bob]#1", 0, "[bob]#1"},
        {"abcdefghijklm", 0, ""},  // 13 letters: too long for kind 0
        {"abcdefghijklm", 5, "abcdefghijklm"},
        {"abcdefghijklmnopqrstu", 5, ""},
        {"ab!!!!!!!!!!!", 0, "ab"},  // dropped characters do not count
        {"\xC2\xA0"
         "Ann\xC2\xA0"
         "Lee\xC2\xA0",
         0, "ann_lee"},  // no-break spaces trim at the ends and fold inside
        {" -_ ", 0, ""},
        {"", 0, ""},
        {"\xF0\x9F\x98\x80x", 0,
         "x"},  // a four-byte sequence reads as other characters, all dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PlayerName(c.text, c.kind).getCanonical(), c.key);
        EXPECT_EQ(PlayerName::fromString(c.text, c.kind).displayText(), c.text);
    }
}

TEST(PlayerName, EqualityOrderAndHash) {
    const PlayerName ann("Ann-Marie");
    for (const char* same : {"ann marie", "Ann_Marie", "ANN-MARIE"}) {
        EXPECT_TRUE(ann.equals(PlayerName(same))) << same;
        EXPECT_EQ(ann.hash(), PlayerName(same).hash()) << same;
    }
    const PlayerName empty("---");
    EXPECT_TRUE(empty.equals(PlayerName("")));
    EXPECT_EQ(empty.hash(), 0u);
    EXPECT_EQ(empty.compare(PlayerName()), 0);
    EXPECT_EQ(empty.compare(ann), 1);  // no key sorts last
    EXPECT_EQ(ann.compare(empty), -1);
    EXPECT_EQ(PlayerName("abc").compare(PlayerName("abd")), -1);
    // FNV-1 (multiply, then XOR) of "a".
    EXPECT_EQ(PlayerName("A").hash(), (0x811C9DC5u * 16777619u) ^ 'a');
}

}  // namespace
}  // namespace mrth::tarnwick
