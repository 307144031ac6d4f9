/*
 * Checks when a frame is due for drawing and when the last one may be kept. A mark, a request for
 * every frame or a cycle that has been reached makes frameDue() true; beginDrawnFrame() spends
 * these requests, while keptFrame() leaves them standing and is counted separately.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "tarnwick/morvith3/world/FrameChanges.h"

namespace mrth::tarnwick {
namespace {

// A drawn frame with nothing marked: the changes spent.
FrameChanges Drawn() {
    FrameChanges changes;
    changes.beginDrawnFrame();
    return changes;
}

TEST(FrameChangesTest, FirstFrameIsDrawnAndAMarkLastsOneDrawnFrame) {
    FrameChanges changes;
    EXPECT_TRUE(changes.frameDue(0));
    changes.beginDrawnFrame();
    EXPECT_FALSE(changes.frameDue(0));
    EXPECT_FALSE(changes.frameDue(1000));
    changes.markChanged();
    EXPECT_TRUE(changes.frameDue(0));
    changes.beginDrawnFrame();
    EXPECT_FALSE(changes.frameDue(0));
    changes.redrawEveryFrame();
    EXPECT_TRUE(changes.frameDue(0));
    changes.keptFrame();
    EXPECT_TRUE(changes.frameDue(1)) << "asked for every frame until the next drawn one";
    changes.beginDrawnFrame();
    EXPECT_FALSE(changes.frameDue(1));
    EXPECT_EQ(changes.drawnFrames(), 3u);
    EXPECT_EQ(changes.keptFrames(), 1u);
}

TEST(FrameChangesTest, FollowedCounterMarksOnlyWhenItMoved) {
    FrameChanges changes = Drawn();
    std::uint64_t seen = 7;
    changes.follow(seen, 7);
    EXPECT_FALSE(changes.frameDue(0));
    // follow() also writes the new value into seen, so the same move is not marked again on the
    // next call.
    changes.follow(seen, 8);
    EXPECT_EQ(seen, 8u);
    EXPECT_TRUE(changes.frameDue(0));
}

// The earliest cycle asked for wins, also where the counter wraps.
TEST(FrameChangesTest, RedrawAtTheEarliestCycleAskedForAcrossTheWrap) {
    constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
    struct Case {
        std::int32_t first, second, justBefore, at;
    };
    // Order is judged by distance and not by size: the cycle after Max is Min, so Min + 2 lies
    // three cycles after Max and Max is the earlier one. In the last row Max comes just before
    // Min, so nothing is due there yet.
    const Case cases[] = {
        {10, 5, 4, 5},
        {5, 10, 4, 5},
        {Min + 2, Max, Max - 1, Max},
        {Max, Min + 2, Max - 1, Max},
        {Min, Min, Max, Min},
    };
    for (const Case& c : cases) {
        FrameChanges changes = Drawn();
        changes.redrawAtCycle(c.first);
        changes.redrawAtCycle(c.second);
        EXPECT_FALSE(changes.frameDue(c.justBefore)) << c.first << " " << c.second;
        EXPECT_TRUE(changes.frameDue(c.at)) << c.first << " " << c.second;
        changes.beginDrawnFrame();
        EXPECT_FALSE(changes.frameDue(c.at)) << "a drawn frame asks afresh";
    }
    FrameChanges next = Drawn();
    // The cycle after Max is Min, so the request must wrap with the counter.
    next.redrawNextCycle(Max);
    EXPECT_FALSE(next.frameDue(Max));
    EXPECT_TRUE(next.frameDue(Min));
}

}  // namespace
}  // namespace mrth::tarnwick
