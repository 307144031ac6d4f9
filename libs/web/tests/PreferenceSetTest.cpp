/*
 * Checks how preferences are found by name and how numbered bindings give integer access to them.
 * Preferences join their set on construction, whereas bindings have to be registered before they
 * can be looked up by id; used directly, a binding needs no registration. Reads and writes go
 * through the binding to the preference, which applies its own range. Floats cross that border as
 * hundredths.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "web/PreferenceBinding.h"
#include "web/PreferenceKinds.h"
#include "web/PreferenceSet.h"

namespace mrth::tarnwick {
namespace {

// The names come out in the order forEach visits them, which is the sorted order under test.
std::vector<std::string> NamesInOrder(const PreferenceSet& set) {
    std::vector<std::string> names;
    set.forEach([&names](Preference& item) { names.push_back(item.name()); });
    return names;
}

TEST(PreferenceSet, NamesSortedLookedUpWithoutCaseFirstKept) {
    PreferenceSet set;
    IntPreference zeta(set, "Zeta", 0, 1);
    IntPreference alphaLong(set, "AlphaBeta", 0, 2);
    IntPreference alpha(set, "alpha", 0, 3);
    // Equal to "alpha" without case, so it is left out of both the listing and the lookup.
    IntPreference duplicate(set, "ALPHA", 0, 4);
    EXPECT_EQ(NamesInOrder(set), (std::vector<std::string>{"alpha", "AlphaBeta", "Zeta"}));
    EXPECT_EQ(set.findByName("ALPHA"), &alpha);
    EXPECT_EQ(set.findByName("alphabeta"), &alphaLong);
    EXPECT_EQ(set.findByName("zEtA"), &zeta);
    EXPECT_EQ(set.findByName("alph"), nullptr);
    EXPECT_EQ(set.findByName(""), nullptr);
    // Only A-Z fold: a byte above 0x7F is compared as it is.
    EXPECT_EQ(set.findByName("\xc4lpha"), nullptr);
}

TEST(PreferenceSet, BindingsSortedByIdFirstKept) {
    PreferenceSet set;
    IntPreference a(set, "A", 0, 1);
    IntPreference b(set, "B", 0, 2);
    IntBinding second(20, a);
    IntBinding first(10, a);
    IntBinding duplicate(10, b);
    // Registered out of order, and with id 10 used twice for different preferences, so that both
    // sorting and keeping the first are tested.
    set.registerBinding(second);
    set.registerBinding(first);
    set.registerBinding(duplicate);
    EXPECT_EQ(set.findBinding(10), &first);
    EXPECT_EQ(set.findBinding(20), &second);
    EXPECT_EQ(set.findBinding(15), nullptr);
    EXPECT_EQ(set.findBinding(-1), nullptr);
}

TEST(PreferenceBinding, EveryVariantReadsWritesAndRanges) {
    PreferenceSet set;
    BoolPreference flag(set, "Flag", 0, false);
    IntPreference plain(set, "Plain", 0, 7);
    RangedIntPreference ranged(set, "Ranged", 0, 10, 0, 50);
    ChoicePreference choice(set, "Choice", 0, 1);
    FloatPreference scale(set, "Scale", 0, 2.0f);
    RangedFloatPreference sensitivity(set, "Sensitivity", 0, 1.0f, 0.1f, 4.0f);
    BoolBinding flagBinding(1, flag);
    IntBinding plainBinding(2, plain);
    IntBinding rangedBinding(3, ranged);
    ChoiceBinding choiceBinding(4, choice);
    FloatBinding scaleBinding(5, scale);
    FloatBinding sensitivityBinding(6, sensitivity);

    struct Case {
        const char* name;
        PreferenceBinding& binding;
        std::int32_t before;
        bool ranged;
        std::int32_t min;
        std::int32_t max;
        std::int32_t written;
        std::int32_t after;
    };
    // Without a range, getRange returns false and sets both limits to -1. For the last case 0.1 to
    // 4.0 reads as 10 to 400, and writing 5 means 0.05, which is raised to 0.1 and read back as
    // 10.
    const Case cases[] = {
        {"bool, 1 is true", flagBinding, 0, true, 0, 1, 1, 1},
        {"plain int", plainBinding, 7, false, -1, -1, -123, -123},
        {"ranged int clamps", rangedBinding, 10, true, 0, 50, 99, 50},
        {"choice in range", choiceBinding, 1, true, 0, 2, 2, 2},
        {"float x100", scaleBinding, 200, false, -1, -1, 250, 250},
        {"ranged float clamps at 0.1", sensitivityBinding, 100, true, 10, 400, 5, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.binding.getInt(), c.before);
        // Starting from 0 shows that the limits are written even when the answer is false.
        std::int32_t min = 0;
        std::int32_t max = 0;
        EXPECT_EQ(c.binding.getRange(min, max), c.ranged);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(max, c.max);
        c.binding.setInt(c.written);
        EXPECT_EQ(c.binding.getInt(), c.after);
    }
    // Bool: anything but 1 is false; choice: out-of-range writes do nothing.
    flagBinding.setInt(2);
    EXPECT_EQ(flagBinding.getInt(), 0);
    // The loop left this choice at 2; neither 3 nor -1 may clamp or replace it.
    choiceBinding.setInt(3);
    choiceBinding.setInt(-1);
    EXPECT_EQ(choiceBinding.getInt(), 2);
    EXPECT_FLOAT_EQ(sensitivity.value(), 0.1f);
}

TEST(PreferenceBinding, FloatRoundsHalfAwayFromZeroAndSaturates) {
    struct Case {
        float value;
        std::int32_t hundredths;
    };
    // 0.125, 0.375 and 1.5 are exact in binary, so 12.5 and 37.5 are true halves and go to 13 and
    // 38. Values too large for 32 bits, infinity included, stop at the limits, and NaN gives 0.
    const Case cases[] = {
        {0.125f, 13},
        {-0.125f, -13},
        {0.375f, 38},
        {-1.5f, -150},
        {0.1f, 10},
        {1e30f, std::numeric_limits<std::int32_t>::max()},
        {-1e30f, std::numeric_limits<std::int32_t>::min()},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<std::int32_t>::max()},
        {std::nanf(""), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(HundredthsOf(c.value), c.hundredths);
    }
}

}  // namespace
}  // namespace mrth::tarnwick
