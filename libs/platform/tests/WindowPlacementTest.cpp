/*
 * Checks how saved window placement records are read, how a rectangle is fitted onto the displays,
 * and how monitor rectangles are collected. The record tests build their bytes with Record, which
 * stores integers through PutInt, then hand them to ReadSavedPlacement. The other tests pass
 * rectangles straight to FitToDisplays and CollectMonitorRect. No state is shared between tests,
 * but some reuse one output object on purpose, to show that a later call overwrites what an
 * earlier one left.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "platform/WindowPlacement.h"

namespace mrth {
namespace {

// Writes value big-endian, highest byte first: -10 is 0xFFFFFFF6 and becomes FF FF FF F6. The
// caller makes sure that four bytes exist from at onwards.
void PutInt(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    bytes[at] = static_cast<std::uint8_t>(v >> 24);
    bytes[at + 1] = static_cast<std::uint8_t>(v >> 16);
    bytes[at + 2] = static_cast<std::uint8_t>(v >> 8);
    bytes[at + 3] = static_cast<std::uint8_t>(v);
}

// The rectangle is stored as edges, not as a size, in four integers that fill bytes 18 to 33. The
// fullscreen flag follows in byte 34, so a record cut to 34 bytes loses only that flag.
std::vector<std::uint8_t> Record(std::uint8_t show, std::int32_t left, std::int32_t top,
                                 std::int32_t right, std::int32_t bottom, std::uint8_t fullscreen) {
    std::vector<std::uint8_t> bytes(PlacementRecordBytes, 0xEE);  // unread fields hold noise
    bytes[1] = show;
    PutInt(bytes, 18, left);
    PutInt(bytes, 22, top);
    PutInt(bytes, 26, right);
    PutInt(bytes, 30, bottom);
    bytes[34] = fullscreen;
    return bytes;
}

TEST(SavedPlacement, ReadsRecordsOf35And34BytesAndRefusesShorter) {
    std::vector<std::uint8_t> full = Record(3, -10, 20, 790, 620, 1);
    SavedPlacement placement;
    ASSERT_TRUE(ReadSavedPlacement(full, placement));
    EXPECT_EQ(placement.showCommand, ShowMaximised);
    // Edges become a size: 790 - (-10) = 800 wide and 620 - 20 = 600 high.
    EXPECT_EQ(placement.outer, Rect(-10, 20, 800, 600));
    EXPECT_TRUE(placement.hasFullscreen);
    EXPECT_TRUE(placement.fullscreen);

    full[34] = 0;
    ASSERT_TRUE(ReadSavedPlacement(full, placement));
    EXPECT_FALSE(placement.fullscreen);

    // Without byte 34 the record is still accepted. The reused placement held true from the longer
    // record, so this also shows that hasFullscreen is reset.
    const std::vector<std::uint8_t> short34(full.begin(), full.begin() + 34);
    ASSERT_TRUE(ReadSavedPlacement(short34, placement));
    EXPECT_FALSE(placement.hasFullscreen);
    EXPECT_EQ(placement.outer, Rect(-10, 20, 800, 600));

    SavedPlacement untouched;
    untouched.showCommand = 42;
    // 33 bytes cut off the last byte of the bottom edge. The read must fail and leave the output
    // as it was, which the marker 42 proves.
    const std::vector<std::uint8_t> short33(full.begin(), full.begin() + 33);
    EXPECT_FALSE(ReadSavedPlacement(short33, untouched));
    EXPECT_EQ(untouched.showCommand, 42);
}

TEST(SavedPlacement, ShowCommandsAndHostileRectangles) {
    struct Case {
        std::uint8_t show;
        std::int32_t expected;
    };
    // Values other than 1, 2 and 3 fall back to ShowNormal.
    const Case shows[] = {{1, ShowNormal}, {2, ShowMinimised}, {3, ShowMaximised},
                          {0, ShowNormal}, {7, ShowNormal},    {255, ShowNormal}};
    for (const Case& c : shows) {
        // The cast prints the value as a number; an 8-bit type would be streamed as a character.
        SCOPED_TRACE(int{c.show});
        SavedPlacement placement;
        ASSERT_TRUE(ReadSavedPlacement(Record(c.show, 0, 0, 10, 10, 0), placement));
        EXPECT_EQ(placement.showCommand, c.expected);
    }
    SavedPlacement placement;
    // The true width, INT_MAX - INT_MIN, does not fit in 32 bits, so the size is expected to stop
    // at INT_MAX.
    ASSERT_TRUE(ReadSavedPlacement(Record(1, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0), placement));
    EXPECT_EQ(placement.outer, Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX));
    // Right and bottom lie before left and top; the size becomes 0 instead of negative.
    ASSERT_TRUE(ReadSavedPlacement(Record(1, 500, 500, 100, 100, 0), placement));
    EXPECT_EQ(placement.outer, Rect(500, 500, 0, 0));
}

TEST(SavedPlacement, FitsOntoTheNearestDisplay) {
    // A 1920x1080 primary with a panel at the bottom, and a second display
    // to its right whose usable area does not start at 0, 0.
    const std::vector<os::DisplayArea> displays = {
        {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
        {{1920, 100, 1280, 1024}, {1920, 130, 1280, 994}},
    };
    struct Case {
        const char* name;
        Rect outer;
        Rect fitted;
    };
    // An oversized window is cut where the usable area ends: from x 100 on the primary 1920 - 100
    // = 1820 remain, and from y 50, 1040 - 50 = 990. On the second display the edges are 1920 +
    // 1280 = 3200 and 130 + 994 = 1124, which leaves 1200 by 924.
    const Case cases[] = {
        {"inside stays", Rect(100, 50, 800, 600), Rect(100, 50, 800, 600)},
        {"partly off keeps its place", Rect(1800, 900, 800, 600), Rect(1800, 900, 800, 600)},
        {"on no display moves to the nearest usable corner", Rect(5000, 300, 800, 600),
         Rect(1920, 130, 800, 600)},
        {"above the primary", Rect(300, -2000, 640, 480), Rect(0, 0, 640, 480)},
        {"oversized on the primary is cut at its edges", Rect(100, 50, 2000, 1200),
         Rect(100, 50, 1820, 990)},
        {"oversized on the second display", Rect(2000, 200, 1500, 1100),
         Rect(2000, 200, 1200, 924)},
        {"oversized from left of the area", Rect(-500, -10, 3000, 500), Rect(0, -10, 1920, 500)},
        {"huge", Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX), Rect(0, 0, 1920, 1040)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FitToDisplays(c.outer, displays), c.fitted);
    }
    // With no displays the size is kept and the position goes to 0, 0.
    EXPECT_EQ(FitToDisplays(Rect(300, 400, 640, 480), {}), Rect(0, 0, 640, 480));
}

TEST(MonitorRects, PrimaryFirstAtMostTwelve) {
    std::vector<Rect> list;
    // The primary arrives second here yet must end up in front, with the others keeping their
    // order of arrival.
    EXPECT_TRUE(CollectMonitorRect(list, Rect(1, 0, 1, 1), false));
    EXPECT_TRUE(CollectMonitorRect(list, Rect(0, 0, 1, 1), true));
    EXPECT_TRUE(CollectMonitorRect(list, Rect(2, 0, 1, 1), false));
    EXPECT_EQ(list, (std::vector<Rect>{Rect(0, 0, 1, 1), Rect(1, 0, 1, 1), Rect(2, 0, 1, 1)}));
    while (list.size() < MaxMonitorRects) ASSERT_TRUE(CollectMonitorRect(list, Rect(), false));
    // A full list refuses even a primary, and its front entry stays.
    EXPECT_FALSE(CollectMonitorRect(list, Rect(9, 9, 9, 9), true));
    EXPECT_EQ(list.size(), MaxMonitorRects);
    EXPECT_EQ(list.front(), Rect(0, 0, 1, 1));
}

}  // namespace
}  // namespace mrth
