// The records the logic thread and the main thread share about the window:
// requests written on one side while the other applies and reports, and a
// drawable size read while it is published.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/MainSurfaceState.h"
#include "platform/WindowPlacementRecord.h"

namespace mrth {
namespace {

TEST(WindowPlacementRecord, RequestsSetTheirBitsUntilTaken) {
    WindowPlacementRecord record;
    record.RequestSize(900, 700);
    record.SetTopmost(true);
    record.RequestMove(-20, 30);
    // Taking hands over the bits and clears them but keeps the values, so a request is applied
    // once while requestedHeight can still be read as 700 afterwards.
    WindowPlacementState state = record.TakeRequests();
    EXPECT_EQ(state.requests, WindowPlacementRecord::RequestWindowSize |
                                  WindowPlacementRecord::RequestTopmost |
                                  WindowPlacementRecord::RequestPosition);
    EXPECT_EQ(state.requestedWidth, 900);
    EXPECT_EQ(state.requestedX, -20);
    EXPECT_TRUE(state.topmost);
    state = record.Read();
    EXPECT_EQ(state.requests, 0u);
    // The values stay for the next reader.
    EXPECT_EQ(state.requestedHeight, 700);
    record.Report(Rect(1, 2, 3, 4), Rect(0, 0, 10, 10), Rect(0, 1, 10, 9), true, false);
    state = record.Read();
    EXPECT_EQ(state.windowRect, Rect(1, 2, 3, 4));
    EXPECT_EQ(state.workArea, Rect(0, 1, 10, 9));
    EXPECT_TRUE(state.maximised);
}

// This thread asks for sizes i by i; the other takes them and reports them back as the window
// rectangle. Equal sides make a half-written pair visible in both directions. Sizes may be
// skipped, since a newer request can replace one not yet taken.
TEST(WindowPlacementRecord, BothSidesAtOnce) {
    WindowPlacementRecord record;
    constexpr std::int32_t Requests = 20000;
    std::atomic<bool> done{false};
    std::thread mainThread([&] {
        std::int32_t taken = 0;
        // done is set after the last request, so once it reads true that request is already in the
        // record. The loop goes on until its bit is taken, which is why the final report has to be
        // 20000.
        while (!done.load() || record.Read().requests != 0) {
            const WindowPlacementState pending = record.TakeRequests();
            // A size and its bit always arrive together.
            if ((pending.requests & WindowPlacementRecord::RequestWindowSize) != 0) {
                EXPECT_EQ(pending.requestedWidth, pending.requestedHeight);
                taken = pending.requestedWidth;
            }
            record.Report(Rect(0, 0, taken, taken), Rect(), Rect(), false, false);
        }
    });
    for (std::int32_t i = 1; i <= Requests; ++i) {
        record.RequestSize(i, i);
        const WindowPlacementState state = record.Read();
        EXPECT_EQ(state.windowRect.width, state.windowRect.height);
    }
    done = true;
    mainThread.join();
    EXPECT_EQ(record.Read().windowRect.width, Requests);
}

TEST(MainSurfaceState, SizeIsNeverTornAcrossPublishes) {
    MainSurfaceState surface;
    constexpr std::int32_t Sizes = 50000;
    std::thread mainThread([&] {
        for (std::int32_t i = 1; i <= Sizes; ++i) {
            surface.PublishDrawableSize(i, i);
            surface.SetSuspended(i % 2 == 0);
        }
    });
    std::int32_t last = 0;
    // Ends because the last size published, 50000, stays available to the reader.
    while (last < Sizes) {
        std::int32_t width = 0;
        std::int32_t height = 0;
        // There is no size to read before the first publish, so the reader tries again.
        if (!surface.DrawableSize(width, height)) continue;
        ASSERT_EQ(width, height);
        // Published sizes rise by one, but the reader may see one twice or skip some: equal is
        // allowed, smaller is not.
        ASSERT_GE(width, last);
        last = width;
        (void)surface.IsSuspended();
    }
    mainThread.join();
}

}  // namespace
}  // namespace mrth
