// The 35-byte placement record against a golden record and the reader.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/WindowPlacement.h"
#include "vethraclient/PlacementRecord.h"

namespace mrth {
namespace {

// Pins the placement record from both sides: one test compares the writer's output with bytes
// written out by hand, the other feeds that output to the reader and checks that the fields
// survive. The first would catch a layout change made alike in writer and reader, which a round
// trip alone would miss.
TEST(PlacementRecord, GoldenBytes) {
    SavedPlacement placement;
    placement.showCommand = ShowMaximised;
    // The record holds edges, not sizes, high byte first: 300 + 759 = 1059 is stored as 00 00 04
    // 23, and the negative left edge in two's complement.
    placement.outer = Rect(-8, 300, 1296, 759);  // left -8, right 1288, bottom 1059
    placement.fullscreen = true;
    const std::vector<std::uint8_t> expected = {
        0x00, 0x03,                                      // flags, show
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // minimised position
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // maximised position
        0xFF, 0xFF, 0xFF, 0xF8, 0x00, 0x00, 0x01, 0x2C,  // left, top
        0x00, 0x00, 0x05, 0x08, 0x00, 0x00, 0x04, 0x23,  // right, bottom
        0x01,                                            // fullscreen
    };
    const std::vector<std::uint8_t> record = BuildPlacementRecord(placement);
    ASSERT_EQ(record.size(), PlacementRecordBytes);
    EXPECT_EQ(record, expected);
}

TEST(PlacementRecord, RoundTripsThroughTheWindowsReader) {
    struct Case {
        std::int32_t show;
        std::int32_t expectedShow;
        bool fullscreen;
    };
    const Case cases[] = {{ShowNormal, ShowNormal, false},
                          {ShowMinimised, ShowMinimised, false},
                          {ShowMaximised, ShowMaximised, true},
                          {ShowDefault, ShowNormal, false}};  // only 1, 2, 3 are written
    for (const Case& c : cases) {
        SCOPED_TRACE(c.show);
        SavedPlacement placement;
        placement.showCommand = c.show;
        // Stored as right 1320 and bottom 780, so the reader has to subtract left and top to
        // return 1280 by 720.
        placement.outer = Rect(40, 60, 1280, 720);
        placement.fullscreen = c.fullscreen;
        const std::vector<std::uint8_t> record = BuildPlacementRecord(placement);
        EXPECT_EQ(record[1], c.expectedShow);
        SavedPlacement read;
        // A failed read ends the whole test, later cases included, since the checks below need a
        // filled placement.
        ASSERT_TRUE(ReadSavedPlacement(record, read));
        EXPECT_EQ(read.showCommand, c.expectedShow);
        EXPECT_EQ(read.outer.x, 40);
        EXPECT_EQ(read.outer.y, 60);
        EXPECT_EQ(read.outer.width, 1280);
        EXPECT_EQ(read.outer.height, 720);
        // Must hold for a stored false too, which tells a windowed record from one without the
        // field.
        EXPECT_TRUE(read.hasFullscreen);
        EXPECT_EQ(read.fullscreen, c.fullscreen);
    }
}

}  // namespace
}  // namespace mrth
