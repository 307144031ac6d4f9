/*
 * Checks the preference set: its names and defaults, the integer bindings looked up by id, and a
 * haptics flag that outlives the object that set it. Lines turns a whole set into text through
 * forEach, so that one comparison covers contents and order. Numbers written through a binding are
 * limited to the item's range or ignored when they are not one of its choices, and are read back
 * through the binding or a typed accessor. The haptics flag is static, so the order in which sets
 * are constructed matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/GamePreferences.h"

namespace mrth::tarnwick {
namespace {

std::vector<std::string> Lines(GamePreferences& game) {
    std::vector<std::string> lines;
    game.forEach([&lines](Preference& item) {
        lines.push_back(std::string(item.name()) + " " + item.format());
    });
    return lines;
}

TEST(GamePreferences, ItemsAndDefaults) {
    GamePreferences game(false);
    EXPECT_EQ(Lines(game), (std::vector<std::string>{
                               "AmbientVolume 50",
                               "CameraSensitivity 2",
                               "ChatTimestampMode 0",
                               "DrawMinimenuHeader 1",
                               "HapticOnDrag 0",
                               "HapticOnMinimenuEntryHover 0",
                               "HapticOnMinimenuOpen 0",
                               "HapticOnOp 0",
                               "MidiVolume 25",
                               "MinimenuLongPressTime 600",
                               "RemoveRoof 0",
                               "WaveVolume 50",
                           }));
    // These three ids share an upper limit of 100, so 101 is pulled down to the limit rather than
    // refused.
    for (const std::int32_t id : {7, 8, 9}) {
        SCOPED_TRACE(id);
        game.findBinding(id)->setInt(101);
        EXPECT_EQ(game.findBinding(id)->getInt(), 100);
    }
    game.findBinding(10)->setInt(3);  // not a choice: ignored
    EXPECT_EQ(game.chatTimestampMode().value(), 0);
}

TEST(GamePreferences, CameraSensitivityInHundredths) {
    GamePreferences game(false);
    PreferenceBinding* sensitivity = game.findBinding(11);
    ASSERT_NE(sensitivity, nullptr);
    // The binding carries whole numbers, so the default of 2 is seen as 200, and the range 10 to
    // 400 stands for 0.1 to 4.
    EXPECT_EQ(sensitivity->getInt(), 200);
    std::int32_t min = 0;
    std::int32_t max = 0;
    ASSERT_TRUE(sensitivity->getRange(min, max));
    EXPECT_EQ(min, 10);
    EXPECT_EQ(max, 400);
    sensitivity->setInt(5);  // 0.05, clamped to the minimum
    EXPECT_FLOAT_EQ(game.cameraSensitivity().value(), 0.1f);
    sensitivity->setInt(250);
    EXPECT_FLOAT_EQ(game.cameraSensitivity().value(), 2.5f);
}

// The haptic defaults come from the flag as the previous set left it.
TEST(GamePreferences, HapticsFlagReachesTheNextSet) {
    const auto haptics = [](GamePreferences& game) {
        return std::vector<bool>{game.hapticOnOp().value(), game.hapticOnDrag().value(),
                                 game.hapticOnMinimenuOpen().value(),
                                 game.hapticOnMinimenuEntryHover().value()};
    };
    const std::vector<bool> off(4, false);
    const std::vector<bool> on(4, true);
    // Clears whatever flag an earlier test left behind. A constructor takes its haptic defaults
    // from the old flag and then stores its own argument: first(true) still reads false and is
    // off, second(false) reads the true left by first and is on, and third(false) is off again.
    GamePreferences reset(false);
    EXPECT_FALSE(GamePreferences::hapticsFlag());
    GamePreferences first(true);
    EXPECT_EQ(haptics(first), off);
    EXPECT_TRUE(GamePreferences::hapticsFlag());
    GamePreferences second(false);
    EXPECT_EQ(haptics(second), on);
    EXPECT_FALSE(GamePreferences::hapticsFlag());
    GamePreferences third(false);
    EXPECT_EQ(haptics(third), off);
}

}  // namespace
}  // namespace mrth::tarnwick
