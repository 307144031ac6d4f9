// The menu's input step: a tap runs the default entry or opens the menu,
// the open menu chooses the row under a tap and closes when the pointer
// strays, each opening and closing runs its trigger once.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "MenuTestFont.h"
#include "cachebuilder/FontWriter.h"
#include "tarnwick/clientlib/input/TouchGestureHandler.h"
#include "tarnwick/clientlib/input/tests/FakeGestureClient.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/FontGlyphs.h"

namespace mrth::tarnwick {
namespace {

// Drives the menu one update at a time from a gesture handler with a fake client, and judges it by
// the callbacks the host receives. The host writes each tile lookup, trigger and action it records
// as a line of text, so comparing logs checks the order as well as the content. Opening a menu
// logs the tile and then trigger 82; closing it logs trigger 83. Tests that open the menu
// themselves clear the log afterwards when only the next step matters.
constexpr std::int32_t Tap = 2;
constexpr std::int32_t Ended = 17;

class RecordingMenuHost final : public MiniMenuHost {
public:
    Rect viewportBounds() const override { return {0, 0, 640, 480}; }
    void runMenuTrigger(std::int32_t trigger) override { log.push_back("trigger " + std::to_string(trigger)); }
    void executeMenuAction(const MiniMenuEntry& entry, const ComponentHandle&) override {
        log.push_back("run " + entry.option);
    }
    void resolveMenuTile(std::int32_t x, std::int32_t y) override {
        log.push_back("tile " + std::to_string(x) + "," + std::to_string(y));
    }
    std::vector<std::string> log;
};

class MiniMenuInputTest : public ::testing::Test {
protected:
    MiniMenuInputTest() : gestures(gestureClient), menu(host, MenuTestFont(), {}, 0) { gestures.init(); }

    // ASSERT_TRUE leaves the function with a plain return when it fails, so this must return void.
    // Entries are named Entry0, Entry1 and so on in the order added, which is how the log
    // identifies them.
    void fill(std::initializer_list<std::int32_t> opcodes) {
        menu.reset();
        std::int32_t n = 0;
        for (const std::int32_t opcode : opcodes)
            ASSERT_TRUE(menu.add("Entry" + std::to_string(n++), {}, opcode, false, 0, 0, 0, 0));
    }
    void pointAt(std::int32_t x, std::int32_t y) { gestures.mouseMoved(x, y, 0); }
    // A tap at (x, y) and one menu step.
    void tap(std::int32_t x, std::int32_t y, bool openOnClick) {
        pointAt(x, y);
        // Set after the move, so the state is Tap when update runs, whatever the move did to it.
        gestures.setState(Tap);
        menu.update(gestures, false, openOnClick);
    }

    // The handler is built from gestureClient and the menu from host, so those two must be
    // declared before their users.
    input::test::FakeGestureClient gestureClient;
    input::TouchGestureHandler gestures;
    RecordingMenuHost host;
    MiniMenu menu;
};

using Log = std::vector<std::string>;

TEST_F(MiniMenuInputTest, TapRunsTheDefaultEntryOrOpensTheMenu) {
    struct Case {
        const char* what;
        std::vector<std::int32_t> opcodes;
        bool openOnClick;
        bool opens;
    };
    // With the setting on, two entries still run the default and three open the menu. Opcode 1007
    // opens it even alone and without the setting.
    const Case cases[] = {
        {"two entries run the default", {24, 24}, true, false},
        {"three entries open", {24, 24, 24}, true, true},
        {"three entries without the setting run", {24, 24, 24}, false, false},
        {"a default that opens", {1007}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.log.clear();
        menu.reset();
        for (std::size_t i = 0; i < c.opcodes.size(); ++i)
            ASSERT_TRUE(menu.add("Entry" + std::to_string(i), {}, c.opcodes[i], false, 0, 0, 0, 0));
        // Takes the handler out of the Tap state left by the previous case, so each case starts
        // its tap anew.
        gestures.setState(Ended);
        tap(100, 100, c.openOnClick);
        EXPECT_EQ(menu.isOpen(), c.opens);
        if (c.opens) {
            EXPECT_EQ(host.log, (Log{"tile 100,100", "trigger 82"}));
        } else {
            // The default is the entry added last, as all share one opcode: Entry1 of two, Entry2
            // of three.
            EXPECT_EQ(host.log, Log{"run Entry" + std::to_string(c.opcodes.size() - 1)});
        }
        if (menu.isOpen()) menu.close(gestures);
    }
}

TEST_F(MiniMenuInputTest, TapOutsideEveryRowClosesWithoutRunning) {
    fill({24, 24, 24});
    menu.open(gestures, 100, 100);
    host.log.clear();
    // Two pixels above the top edge is well within the ten-pixel margin, so the tap closes the
    // menu here, not a straying pointer.
    tap(menu.x() + menu.width() / 2, menu.y() - 2, true);
    EXPECT_FALSE(menu.isOpen());
    EXPECT_EQ(host.log, Log{"trigger 83"});
}

TEST_F(MiniMenuInputTest, TapOnARowRunsItsEntry) {
    fill({24, 24, 24});
    menu.open(gestures, 100, 100);
    host.log.clear();
    // One pixel into row 1, the middle of three. The action is logged before the closing trigger.
    tap(menu.x() + 5, menu.rowTop(1) + 1, true);
    EXPECT_FALSE(menu.isOpen());
    EXPECT_EQ(host.log, (Log{"run Entry1", "trigger 83"}));
}

TEST_F(MiniMenuInputTest, PointerBesideTheMenuKeepsItWithinTenPixels) {
    struct Case {
        std::int32_t dx;
        bool stays;
    };
    for (const Case c : {Case{10, true}, Case{11, false}}) {
        SCOPED_TRACE(c.dx);
        fill({24, 24, 24});
        menu.open(gestures, 100, 100);
        host.log.clear();
        // With no tap in progress, the pointer's position alone decides whether the menu stays.
        gestures.setState(Ended);
        pointAt(menu.x() - c.dx, menu.y() + 1);
        menu.update(gestures, false, false);
        EXPECT_EQ(menu.isOpen(), c.stays);
        EXPECT_EQ(host.log, c.stays ? Log{} : Log{"trigger 83"});
        // Right of the menu the same margin holds.
        if (c.stays) {
            // The last column of the menu is x + width - 1, so this too is exactly ten pixels
            // outside.
            pointAt(menu.x() + menu.width() - 1 + c.dx, menu.y() + 1);
            menu.update(gestures, false, false);
            EXPECT_TRUE(menu.isOpen());
            menu.close(gestures);
        }
    }
}

TEST_F(MiniMenuInputTest, ClosingTwiceRunsItsTriggerOnce) {
    fill({24});
    menu.open(gestures, 10, 10);
    menu.close(gestures);
    menu.close(gestures);
    EXPECT_EQ(host.log, (Log{"tile 10,10", "trigger 82", "trigger 83"}));
}

}  // namespace
}  // namespace mrth::tarnwick
