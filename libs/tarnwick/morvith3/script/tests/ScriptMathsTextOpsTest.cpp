// The maths and text op groups: wrapping arithmetic and the values given
// where a result is undefined, bits and ranges, random draws, trigonometry,
// and texts counted in UTF-8 characters.

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

#include "ScriptOpsTestSupport.h"
#include "core/LcgRandom.h"

namespace mrth::tarnwick {
namespace {

using test::OpGroupCase;

// These two limits serve both as operands that force a wrap and as the expected results where an
// op saturates.
constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();

// Pushes the ints, then runs op.
std::string intOp(std::initializer_list<std::int64_t> args, int op) {
    // The ints go on in list order, so the last one ends up on top of the stack. The returned text
    // has no final newline and no return, so a caller that joins pieces adds both. Taking 64-bit
    // args lets a row use a hexadecimal or unsigned literal without a narrowing error.
    std::string text;
    for (const std::int64_t arg : args) text += "push_int " + std::to_string(arg) + "\n";
    return text + "op " + std::to_string(op) + " 0";
}

TEST(ScriptMathsOps, ArithmeticWrapsAndUndefinedResultsAreFixed) {
    // A row is a script, the ints it leaves, then the strings; rows that end early expect none of
    // the rest. Division truncates towards zero, so 7 / -2 is -3, and the remainder takes the sign
    // of the dividend, so -7 by 3 leaves -1. A zero divisor gives Max for the quotient but 0 for
    // the remainder. In 4018 the product is 64 bits wide but the result is cut to 32: Max * 4 / 1
    // is 8589934588, whose low bits are -4. Negating Min has no 32-bit answer, so 4035 keeps it.
    test::RunOpGroupCases({
        {intOp({Max, 1}, 4000), {Min}},
        {intOp({Min, 1}, 4001), {Max}},
        {intOp({65536, 65536}, 4002), {0}},
        {intOp({7, -2}, 4003), {-3}},
        {intOp({7, 0}, 4003), {Max}},
        {intOp({Min, -1}, 4003), {Min}},
        {intOp({7, 3}, 4011), {1}},
        {intOp({-7, 3}, 4011), {-1}},
        {intOp({7, 0}, 4011), {0}},
        {intOp({Min, -1}, 4011), {0}},
        {intOp({200, 50}, 4007), {300}},
        // y0, y1, x0, x1, x
        {intOp({10, 20, 0, 10, 5}, 4006), {15}},
        {intOp({10, 20, 4, 4, 5}, 4006), {Max}},
        // a * c / b in 64 bits: 100000 * 100000 / 10.
        {intOp({100000, 10, 100000}, 4018), {1000000000}},
        {intOp({1, 0, 1}, 4018), {Max}},
        {intOp({Max, 1, 4}, 4018), {-4}},
        {intOp({Min}, 4035), {Min}},
        {intOp({-5}, 4035), {5}},
        {intOp({3, -9}, 4016), {-9}},
        {intOp({3, -9}, 4017), {3}},
        {intOp({12, 10}, 4014), {8}},
        {intOp({12, 10}, 4015), {14}},
        // One int under a plain op: the underflow is reported, the sum of
        // what there was pushed.
        {"push_int 1\nop 4000 0", {1}, {}, 1},
        {"op 4019 0", {}, {}, 2},
        {"op 4031 0", {}, {}, 2},
    });
}

TEST(ScriptMathsOps, PowersRootsAndFloatResultsSaturate) {
    // Results are cut to whole numbers and held to the int range: 10 to the 20th gives Max, -10 to
    // the 21st gives Min, and 2 to the -1 is 0.5 and so 0. The fifth root of 40 is about 2.09 and
    // gives 2. Root 0 gives Max for 5 but 0 for 0. The cube root takes negative input, -27 giving
    // -3, while the fifth root of -32 gives 0, so the two can't share one formula.
    test::RunOpGroupCases({
        {intOp({2, 10}, 4012), {1024}},
        {intOp({0, -1}, 4012), {0}},
        {intOp({10, 20}, 4012), {Max}},
        {intOp({-10, 21}, 4012), {Min}},
        {intOp({2, -1}, 4012), {0}},
        {intOp({81, 2}, 4013), {9}},
        {intOp({27, 3}, 4013), {3}},
        {intOp({81, 4}, 4013), {3}},
        {intOp({40, 5}, 4013), {2}},
        {intOp({5, 1}, 4013), {5}},
        {intOp({5, 0}, 4013), {Max}},
        {intOp({0, 0}, 4013), {0}},
        // Roots of negative values are NaN: 0.
        {intOp({-4, 2}, 4013), {0}},
        {intOp({-32, 5}, 4013), {0}},
        {intOp({-27, 3}, 4013), {-3}},
    });
}

TEST(ScriptMathsOps, BitNumbersWrapAndRangesOutside0To31ChangeNothing) {
    // Bit numbers count modulo 32, so 32 means bit 0 and -1 means bit 31. Ranges include both
    // ends: 4 to 7 is the mask 0xF0. The full range 0 to 31 leaves the value alone in 4027, 4028
    // and 4030, yet 4029 reads the whole value through it. In 4030 a field too large for its range
    // becomes the largest that fits: 99 in four bits is stored as 15, giving 0xF0, and not as its
    // low bits, which would give 0x30.
    test::RunOpGroupCases({
        {intOp({0, 31}, 4008), {Min}},
        {intOp({0, 32}, 4008), {1}},
        {intOp({0, -1}, 4008), {Min}},
        {intOp({-1, 32}, 4009), {-2}},
        {intOp({Min, -1}, 4010), {1}},
        {intOp({Min, 31}, 4010), {1}},
        {intOp({1, 32}, 4026), {0}},
        {intOp({-1}, 4025), {32}},
        {intOp({0xF0F}, 4025), {8}},
        // value, low, high
        {intOp({0, 4, 7}, 4027), {0xF0}},
        {intOp({0, 0, 31}, 4027), {0}},
        {intOp({0, 7, 4}, 4027), {0}},
        {intOp({0, -1, 3}, 4027), {0}},
        {intOp({0, 30, 32}, 4027), {0}},
        {intOp({0xFF, 4, 7}, 4028), {0x0F}},
        {intOp({-1, 0, 31}, 4028), {-1}},
        {intOp({0xFF, 7, 4}, 4028), {0xFF}},
        {intOp({0xF0, 4, 7}, 4029), {15}},
        {intOp({-1, 0, 31}, 4029), {-1}},
        {intOp({Min, 31, 31}, 4029), {1}},
        {intOp({0xF0, 7, 4}, 4029), {0}},
        {intOp({0xF0, -4, 7}, 4029), {0}},
        // value, field, low, high: the field is cut to the mask.
        {intOp({0xFFFF, 3, 4, 7}, 4030), {0xFF3F}},
        {intOp({0, 99, 4, 7}, 4030), {0xF0}},
        {intOp({5, 1, 7, 4}, 4030), {5}},
        {intOp({5, 1, 0, 31}, 4030), {5}},
    });
}

TEST(ScriptMathsOps, TrigonometryInSixteenThousandthsOfATurn) {
    // A full turn is 16384 units and a result of 1.0 is also 16384, so the sine of a quarter turn,
    // 4096, is 16384, and one more turn changes nothing. 4034 takes y before x and answers from 0
    // upwards: (-1, 0) points three quarters round and gives 12288, not -4096. The pair (0, 0) has
    // no direction and gives 0.
    test::RunOpGroupCases({
        {intOp({4096}, 4032), {16384}},
        {intOp({4096 + 16384}, 4032), {16384}},
        {intOp({0}, 4033), {16384}},
        {intOp({8192}, 4033), {-16384}},
        {intOp({0, -1}, 4034), {8192}},
        {intOp({-1, 0}, 4034), {12288}},
        {intOp({1, 1}, 4034), {2048}},
        {intOp({0, 0}, 4034), {0}},
    });
}

TEST(ScriptMathsOps, ParsesDecimalIntsAndRefusesTheRest) {
    // A refused text gives -1, which a script can't tell from a parsed -1. The limits matter:
    // 2147483647 is accepted and one more is refused. A sign needs digits after it, and neither a
    // leading space nor trailing letters are skipped.
    const std::pair<const char*, std::int32_t> rows[] = {
        {"42", 42},           {"-17", -17},       {"+8", 8}, {"2147483647", Max},
        {"-2147483648", Min}, {"2147483648", -1}, {"", -1},  {"-", -1},
        {"12a", -1},          {" 1", -1},         {"0", 0},
    };
    for (const auto& [text, value] : rows) {
        SCOPED_TRACE(text);
        // A new rig for each row keeps one row's int out of the next row's result.
        test::OpGroupRig rig;
        rig.runText(std::string("push_string \"") + text + "\"\nop 4036 0\nreturn");
        EXPECT_EQ(rig.ints(), std::vector<std::int32_t>{value});
    }
}

TEST(ScriptMathsOps, RandomDrawsComeFromTheSharedGenerator) {
    constexpr int Draws = 40;
    std::string text;
    // With the argument 1, op 4004 can give just 0, while op 4005 includes its argument and gives
    // 0 or 1. Alternating them shows that both advance the same generator.
    for (int i = 0; i < Draws; ++i) text += "push_int 1\nop 4004 0\npush_int 1\nop 4005 0\n";
    SetLcgSeed(4711);
    test::OpGroupRig rig;
    rig.runText(text + "push_int 1000\nop 4004 0\npush_int 2147483647\nop 4005 0\nreturn");
    const std::vector<std::int32_t> got = rig.ints();
    // Stops here on a wrong count, because the indexing below would read past the end.
    ASSERT_EQ(got.size(), static_cast<std::size_t>(2 * Draws + 2));
    // Seeding again with the same number replays the sequence the script drew from. From here on
    // the calls must match the script's draws one for one and in order, or later values drift
    // apart.
    SetLcgSeed(4711);
    bool sawOne = false;
    for (int i = 0; i < Draws; ++i) {
        EXPECT_EQ(got[static_cast<std::size_t>(2 * i)], 0);
        // The comma expression first spends the draw that op 4004 made, whose value can be nothing
        // but 0, and then compares the draw for 4005. Leaving out the first call would put the
        // replay one step behind.
        EXPECT_EQ(got[static_cast<std::size_t>(2 * i + 1)], (LcgNextInt(1), LcgNextInt(2)));
        sawOne = sawOne || got[static_cast<std::size_t>(2 * i + 1)] == 1;
    }
    // At least one 1 must turn up; if the upper bound were left out of 4005, each of its draws
    // would be 0.
    EXPECT_TRUE(sawOne);
    EXPECT_EQ(got[2 * Draws], LcgNextInt(1000));
    // n + 1 of the largest int wraps instead of overflowing.
    EXPECT_EQ(got[2 * Draws + 1], LcgNextInt(Min));
}

std::string textOp(std::initializer_list<std::string> strings,
                   std::initializer_list<std::int64_t> ints, int op) {
    // Strings are pushed before ints, each list with its last item on top. The text is set between
    // the quotes as it is, with no escaping, so callers keep quotes and line breaks out of it.
    std::string text;
    for (const std::string& s : strings) text += "push_string \"" + s + "\"\n";
    for (const std::int64_t arg : ints) text += "push_int " + std::to_string(arg) + "\n";
    return text + "op " + std::to_string(op) + " 0";
}

// Script constants are CP1252 in the file and UTF-8 on the stacks: two
// two-byte characters, then a three-byte one.
const std::string Mixed = "\xE9\xE8\x80";

TEST(ScriptTextOps, BuildsComparesAndCountsUtf8Characters) {
    // 4102 writes the sign even for zero, giving a+0. Comparison gives -1, 0 or 1: a prefix sorts
    // before the longer text, and 0xE9 sorts after z. 4110 takes the first text for 1 and the
    // second for 2. 4112 keeps the low 16 bits of its character, so 0x120AC is appended as 0x20AC.
    // 4117 counts characters, so the seven bytes of Mixed count as 3. 4119 also drops a tag that
    // is opened but not closed, such as the final < here.
    test::RunOpGroupCases({
        {textOp({"a"}, {-5}, 4100), {}, {"a-5"}},
        {textOp({"a", "b"}, {}, 4101), {}, {"ab"}},
        {textOp({"a"}, {0}, 4102), {}, {"a+0"}},
        {textOp({"a"}, {-1}, 4102), {}, {"a-1"}},
        {textOp({}, {Min}, 4106), {}, {"-2147483648"}},
        {textOp({"b", "a"}, {}, 4107), {1}},
        {textOp({"a", "ab"}, {}, 4107), {-1}},
        {textOp({"a", "a"}, {}, 4107), {0}},
        {textOp({"\xE9", "z"}, {}, 4107), {1}},
        {textOp({"x", "y"}, {1}, 4110), {}, {"x"}},
        {textOp({"x", "y"}, {2}, 4110), {}, {"y"}},
        {textOp({"<b>a>"}, {}, 4111), {}, {"<lt>b<gt>a<gt>"}},
        {textOp({"a"}, {0x120AC}, 4112), {}, {"a\xE2\x82\xAC"}},
        {textOp({"\xE9\xE8"}, {}, 4117), {2}},
        {textOp({Mixed}, {}, 4117), {3}},
        {textOp({"<col=ff>red</col> x<"}, {}, 4119), {}, {"red x"}},
    });
}

TEST(ScriptTextOps, CharacterTests) {
    // The four flags stand in the order of ops 4113 to 4116, which the comparison below relies on.
    // The row 0x10041 has the low 16 bits of 'A' and still isn't a letter, so these tests must not
    // cut the character to 16 bits.
    const struct {
        std::int32_t character;
        std::int32_t printable, alphanumeric, letter, digit;
    } rows[] = {
        {'a', 1, 1, 1, 0},   {'Z', 1, 1, 1, 0},    {'5', 1, 1, 0, 1},     {' ', 1, 0, 0, 0},
        {0x7F, 0, 0, 0, 0},  {0x20AC, 1, 0, 0, 0}, {0xA0, 1, 0, 0, 0},    {0x9F, 0, 0, 0, 0},
        {0x178, 1, 0, 0, 0}, {0x2014, 1, 0, 0, 0}, {0x10041, 1, 0, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.character);
        test::OpGroupRig rig;
        std::string text;
        for (const int op : {4113, 4114, 4115, 4116})
            text +=
                "push_int " + std::to_string(row.character) + "\nop " + std::to_string(op) + " 0\n";
        rig.runText(text + "return");
        EXPECT_EQ(rig.ints(), (std::vector<std::int32_t>{row.printable, row.alphanumeric,
                                                         row.letter, row.digit}));
    }
}

TEST(ScriptTextOps, PositionsFromScriptsAreClampedToTheText) {
    // 4118 takes a start and an excluded end in characters; -4 becomes 0, 99 becomes the length 3,
    // and an end before the start gives an empty text. 4120 answers in bytes: the euro sign
    // follows two two-byte characters, so 4. 4121 mixes both units: in the long text the second
    // "ab" begins at byte 16, after 3 + 2 + 3 characters, so a search from byte 8 gives 8.
    test::RunOpGroupCases({
        {textOp({Mixed}, {1, 3}, 4118), {}, {"\xC3\xA8\xE2\x82\xAC"}},
        {textOp({Mixed}, {-4, 1}, 4118), {}, {"\xC3\xA9"}},
        {textOp({Mixed}, {2, 99}, 4118), {}, {"\xE2\x82\xAC"}},
        {textOp({Mixed}, {2, 1}, 4118), {}, {""}},
        {textOp({Mixed}, {5, 9}, 4118), {}, {""}},
        {textOp({Mixed}, {0, -3}, 4118), {}, {""}},
        // Byte positions of a character.
        {textOp({Mixed}, {0x20AC}, 4120), {4}},
        {textOp({"ab"}, {'b'}, 4120), {1}},
        {textOp({""}, {'b'}, 4120), {-1}},
        {textOp({"ab"}, {'c'}, 4120), {-1}},
        // Above 0xFFFF compares as 0xFFFF.
        {"push_string \"a\"\npush_int 65535\nop 4112 0\npush_int 128512\nop 4120 0", {1}},
        // Character index of a find at or after a byte position.
        {textOp({Mixed + "ab" + Mixed + "ab", "ab"}, {0}, 4121), {3}},
        {textOp({Mixed + "ab" + Mixed + "ab", "ab"}, {8}, 4121), {8}},
        {textOp({Mixed + "ab", "ab"}, {-10}, 4121), {3}},
        {textOp({"ab", "ab"}, {3}, 4121), {-1}},
        {textOp({"ab", "b"}, {2000000000}, 4121), {-1}},
        {textOp({"ab", "c"}, {0}, 4121), {-1}},
    });
}

TEST(ScriptTextOps, CaseFollowsTheCodePagePairs) {
    // Through CP1252: 0x8A/0x9A, 0x9F/0xFF, 0xC0/0xE0; 0xD7 and 0xF7 stay.
    const std::string upper = "AZ\xC5\xA0\xC5\xB8\xC3\x80\xC3\x97\xC3\xB7";
    // The lower form of 0xC5 0xB8 is 0xC3 0xBF, from another part of Unicode, so adding a fixed
    // offset to the character would not pair them. The last two characters are the multiplication
    // and division signs, which lie as far apart as a case pair but are not one.
    const std::string lower = "az\xC5\xA1\xC3\xBF\xC3\xA0\xC3\x97\xC3\xB7";
    test::RunOpGroupCases({
        {textOp({"AZ\x8A\x9F\xC0\xD7\xF7"}, {}, 4103), {}, {lower}},
        {textOp({"az\x9A\xFF\xE0\xD7\xF7"}, {}, 4122), {}, {upper}},
        {textOp({"1-_"}, {}, 4122), {}, {"1-_"}},
    });
}

TEST(ScriptTextOps, DatesUseTheLanguageFormInTheLocalZone) {
    const char* saved = std::getenv("TZ");
    // Copied before the first setenv, which may invalidate the pointer getenv returned. Afterwards
    // the pointer serves just to tell whether the variable was set.
    const std::string previous = saved != nullptr ? saved : "";
    setenv("TZ", "UTC0", 1);
    // Day 0 is 27 February 2002, so day -11745 reaches back to the start of 1970 and day 365 falls
    // one year on. Languages 0 and 1 share the form with a month name; language 3 uses two-digit
    // numbers.
    for (const auto& [language, day, expected] :
         {std::tuple{0, 0, "27-Feb-2002"}, std::tuple{3, 0, "27/02/02"},
          std::tuple{1, 365, "27-Feb-2003"}, std::tuple{0, -11745, "01-Jan-1970"}}) {
        SCOPED_TRACE(expected);
        test::OpGroupRig rig;
        rig.services.language = language;
        rig.runText("push_int " + std::to_string(day) + "\nop 4104 0\nreturn");
        EXPECT_EQ(rig.strings(), std::vector<std::string>{expected});
    }
    // West of UTC midnight of the day is still the day before.
    setenv("TZ", "WST5", 1);
    // The zone lies five hours behind UTC, so midnight UTC on the 27th is 19:00 on the 26th there.
    test::OpGroupRig rig;
    rig.runText("push_int 0\nop 4104 0\nreturn");
    EXPECT_EQ(rig.strings(), std::vector<std::string>{"26-Feb-2002"});
    // The variable belongs to the whole process, so later tests would see the change. An unset
    // variable is removed rather than set to an empty text. The checks above are EXPECTs, so a
    // mismatch still reaches this point.
    if (saved != nullptr) {
        setenv("TZ", previous.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
}

TEST(ScriptTextOps, AppearanceAndFontsComeFromTheClient) {
    const std::string gender = textOp({"his", "her"}, {}, 4105);
    const std::string pronoun = textOp({"a", "b", "c"}, {}, 4123);
    // The two ops differ when there is no appearance: 4105 falls back to its first text, 4123 to
    // its last. With one, 4105 takes the second text for 1 and 2 alike, and 4123 has a text for
    // each of 0, 1 and 2.
    const struct {
        bool has;
        std::int32_t gender, pronoun;
        const char* byGender;
        const char* byPronoun;
    } rows[] = {{false, 0, 0, "his", "c"},
                {true, 0, 0, "his", "a"},
                {true, 1, 1, "her", "b"},
                {true, 2, 2, "her", "c"}};
    for (const auto& row : rows) {
        test::OpGroupRig rig;
        rig.services.hasAppearance = row.has;
        rig.services.appearance = {row.gender, row.pronoun};
        rig.runText(gender + "\n" + pronoun + "\nreturn");
        EXPECT_EQ(rig.strings(), (std::vector<std::string>{row.byGender, row.byPronoun}));
    }
    // The ints are a width and a font id. Font 1 measures the text; ids 7 and -1 give 0 from both
    // ops instead of failing the script.
    test::RunOpGroupCases({
        {textOp({"0123456789abcde"}, {100, 1}, 4108), {2}},
        {textOp({"0123456789abcde"}, {100, 1}, 4109), {60}},
        {textOp({"0123456789abcde"}, {100, 7}, 4108), {0}},
        {textOp({"0123456789abcde"}, {100, -1}, 4109), {0}},
    });
}

}  // namespace
}  // namespace mrth::tarnwick
