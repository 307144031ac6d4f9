/*
 * Checks the kinds of preference: how each turns text into a value and back, and how values are
 * set at once or after a delay. An item is built on a set and reports its changes and accesses to
 * it; the set's update() applies delayed values once the clock reaches their time. Tables cover
 * parsing, including refused input, and a counting set shows when a change is reported. The set is
 * declared before its items so that it outlives them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "testsupport/FakeClock.h"
#include "web/PreferenceKinds.h"
#include "web/PreferenceSet.h"

namespace mrth::tarnwick {
namespace {

// A set that counts what its items report.
class CountingSet : public PreferenceSet {
public:
    // Counts instead of passing the call on, so the base class's own handling does not run in
    // tests that use this set.
    void markChanged(Preference&) override { ++changes; }
    void onAccess(Preference&) override { ++accesses; }
    int changes = 0;
    int accesses = 0;
};

enum class Kind { Bool, Int, Ranged, Choice, WindowMode, Float, RangedFloat, String, Blob };

// The item refers to the set it is given, so the set must live longer than the result. The
// defaults of the choice (1), window mode (2) and ranged float (1) differ from the refused inputs,
// so a kept value can be told from a stored one.
std::unique_ptr<Preference> Make(PreferenceSet& set, Kind kind) {
    switch (kind) {
        case Kind::Bool:
            return std::make_unique<BoolPreference>(set, "Flag", 0, false);
        case Kind::Int:
            return std::make_unique<IntPreference>(set, "Count", 0, 5);
        case Kind::Ranged:
            return std::make_unique<RangedIntPreference>(set, "Level", 0, 50, 0, 100);
        case Kind::Choice:
            return std::make_unique<ChoicePreference>(set, "Pick", 0, 1);
        case Kind::WindowMode:
            return std::make_unique<WindowModePreference>(set, "Mode", 0, 2);
        case Kind::Float:
            return std::make_unique<FloatPreference>(set, "Scale", 0, 1.5f);
        case Kind::RangedFloat:
            return std::make_unique<RangedFloatPreference>(set, "Zoom", 0, 1.0f, 0.5f, 4.0f);
        case Kind::String:
            return std::make_unique<StringPreference>(set, "Path", 0, "default");
        case Kind::Blob:
            return std::make_unique<BlobPreference>(set, "Bytes", 0);
    }
    return nullptr;
}

TEST(PreferenceKinds, ParseAndFormat) {
    struct Case {
        Kind kind;
        std::string text;
        bool accepted;
        std::string formatted;  // after the parse
    };
    // Accepted does not mean understood: "TRUE" and "yes" are accepted and give false, and "abc"
    // gives 0. Integers take the longest leading number and stop at the 32-bit limits. Ranged
    // kinds then clamp, so 300 becomes 100, while choices and window modes refuse a value outside
    // their range and keep the default. "AQI=" decodes to 1, 2, 0 and is therefore written back as
    // "AQIA".
    const Case cases[] = {
        {Kind::Bool, "true", true, "1"},
        {Kind::Bool, "1", true, "1"},
        {Kind::Bool, " +1", true, "1"},
        {Kind::Bool, "TRUE", true, "0"},
        {Kind::Bool, "2", true, "0"},
        {Kind::Bool, "yes", true, "0"},
        {Kind::Int, "42", true, "42"},
        {Kind::Int, "  -17xyz", true, "-17"},
        {Kind::Int, "abc", true, "0"},
        {Kind::Int, "99999999999999999999", true, "2147483647"},
        {Kind::Int, "-99999999999999999999", true, "-2147483648"},
        {Kind::Int, "2147483648", true, "2147483647"},
        {Kind::Int, "-2147483648", true, "-2147483648"},
        {Kind::Ranged, "300", true, "100"},
        {Kind::Ranged, "-5", true, "0"},
        {Kind::Ranged, "77", true, "77"},
        {Kind::Choice, "2", true, "2"},
        {Kind::Choice, "3", false, "1"},
        {Kind::Choice, "-1", false, "1"},
        {Kind::WindowMode, "1", true, "1"},
        {Kind::WindowMode, "3", false, "2"},
        {Kind::WindowMode, "0", false, "2"},
        {Kind::Float, "2.0", true, "2"},
        {Kind::Float, "0.25", true, "0.25"},
        {Kind::Float, "-3.5e1", true, "-35"},
        {Kind::Float, "none", true, "0"},
        {Kind::RangedFloat, "10", true, "4"},
        {Kind::RangedFloat, "0.1", true, "0.5"},
        {Kind::RangedFloat, "nan", false, "1"},
        {Kind::String, "a b\tc", true, "a b\tc"},
        {Kind::Blob, "AQID", true, "AQID"},
        {Kind::Blob, "AQI=", true, "AQIA"},  // padding leaves a zero byte
        {Kind::Blob, "!QID", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << " '" << c.text << "'");
        PreferenceSet set;
        auto item = Make(set, c.kind);
        EXPECT_EQ(item->parse(c.text), c.accepted);
        EXPECT_EQ(item->format(), c.formatted);
    }
}

// Texts of every length and a bad first character: the decoded bytes must
// stay inside the value (AddressSanitizer watches the writes).
TEST(PreferenceKinds, BlobTextsOfEveryLength) {
    const std::string full = "SGVsbG8hIQ";  // "Hello!!" without padding
    struct Case {
        std::size_t length;
        bool accepted;
        std::vector<std::uint8_t> bytes;
    };
    // A text of n characters gives n * 3 / 4 bytes, rounded down: 5 gives 3, 6 gives 4 and 7 gives
    // 5. A single character gives an empty value and is still accepted.
    const Case cases[] = {
        {1, true, {}},
        {2, true, {'H'}},
        {3, true, {'H', 'e'}},
        {4, true, {'H', 'e', 'l'}},
        {5, true, {'H', 'e', 'l'}},  // the fifth character has no room
        {6, true, {'H', 'e', 'l', 'l'}},
        {7, true, {'H', 'e', 'l', 'l', 'o'}},
        {8, true, {'H', 'e', 'l', 'l', 'o', '!'}},
        {9, true, {'H', 'e', 'l', 'l', 'o', '!'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        PreferenceSet set;
        // Starting from {7} shows that the parse replaces the old bytes, even when the result is
        // empty.
        BlobPreference blob(set, "Blob", 0, {7});
        EXPECT_EQ(blob.parse(full.substr(0, c.length)), c.accepted);
        EXPECT_EQ(blob.value(), c.bytes);
    }
    PreferenceSet set;
    BlobPreference blob(set, "Blob", 0, {7});
    // Padding is refused as the first character, as is a byte above 0x7F, and neither attempt
    // changes the value.
    EXPECT_FALSE(blob.parse("="));
    EXPECT_FALSE(blob.parse("\xc3QID"));
    EXPECT_EQ(blob.value(), std::vector<std::uint8_t>{7});
}

TEST(PreferenceKinds, DescribeShowsValueAndRange) {
    PreferenceSet set;
    RangedIntPreference level(set, "Level", 0, 50, 0, 100);
    EXPECT_EQ(level.describe(0xffffff),
              "Level <col=ffffff>50</col> [min: <col=ffffff>0</col>, max: <col=ffffff>100</col>]");
    RangedFloatPreference zoom(set, "Zoom", 0, 1.0f, 0.5f, 4.0f);
    // The colour is padded to six lower-case hex digits, so 0x00ff00 keeps its leading zeros.
    EXPECT_EQ(zoom.describe(0x00ff00),
              "Zoom <col=00ff00>1</col> [min: <col=00ff00>0.5</col>, max: <col=00ff00>4</col>]");
    // A choice has a range for scripts but is not a ranged kind.
    ChoicePreference pick(set, "Pick", 0, 1);
    EXPECT_EQ(pick.describe(0x123456), "Pick <col=123456>1</col>");
}

TEST(PreferenceKinds, SetClampsWhileSetDeferredRefuses) {
    test::FakeClock clock;
    const ScopedProcessClock useClock(clock);
    CountingSet set;
    RangedIntPreference level(set, "Level", 0, 50, 0, 100);
    int calls = 0;
    level.setCallback([&calls](const std::int32_t&) { ++calls; });

    // 120 is above the maximum of 100. The delayed form refuses it and leaves nothing waiting,
    // while set() stores 100 and reports success.
    EXPECT_FALSE(level.setDeferred(120, 10));
    EXPECT_FALSE(level.hasPending());
    EXPECT_TRUE(level.set(120, Notify::No));
    EXPECT_EQ(level.value(), 100);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(set.changes, 1);
    // An unchanged value still marks the set; the callback runs when asked.
    EXPECT_TRUE(level.set(100, Notify::Yes));
    EXPECT_EQ(set.changes, 2);
    EXPECT_EQ(calls, 1);
    EXPECT_GT(set.accesses, 0);
}

TEST(PreferenceKinds, DeferredValueAppliesWhenDueWithoutTheCallback) {
    test::FakeClock clock;
    const ScopedProcessClock useClock(clock);
    CountingSet set;
    IntPreference count(set, "Count", 0, 5);
    int calls = 0;
    count.setCallback([&calls](const std::int32_t&) { ++calls; });

    ASSERT_TRUE(count.setDeferred(9, 500));
    ASSERT_TRUE(count.setDeferred(11, 500));  // replaces value and time
    // One millisecond short of the delay nothing may happen. At exactly 500 ms the value is due,
    // and only then is the set told of a change.
    clock.AdvanceMilliseconds(499);
    set.update();
    EXPECT_EQ(count.value(), 5);
    EXPECT_EQ(set.changes, 0);
    clock.AdvanceMilliseconds(1);
    set.update();
    EXPECT_EQ(count.value(), 11);
    EXPECT_EQ(set.changes, 1);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(count.hasPending());

    // A direct set drops a value still waiting.
    ASSERT_TRUE(count.setDeferred(20, 100));
    // If the waiting 20 were kept, the update at 200 ms would overwrite this 30.
    ASSERT_TRUE(count.set(30, Notify::No));
    clock.AdvanceMilliseconds(200);
    set.update();
    EXPECT_EQ(count.value(), 30);
}

TEST(PreferenceKinds, ParseNotifiesAndKeepsValueWhenRefused) {
    PreferenceSet set;
    WindowModePreference mode(set, "Mode", 0, 2);
    std::vector<std::int32_t> seen;
    mode.setCallback([&seen](const std::int32_t& value) { seen.push_back(value); });
    EXPECT_TRUE(mode.parse("1"));
    // A refused parse neither changes the value nor runs the callback, so seen holds only the 1.
    EXPECT_FALSE(mode.parse("3"));
    EXPECT_EQ(mode.value(), 1);
    EXPECT_EQ(seen, std::vector<std::int32_t>{1});
    // Runs the callback with the current value although nothing has changed.
    mode.notify();
    EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(mode.defaultValue(), 2);
}

}  // namespace
}  // namespace mrth::tarnwick
