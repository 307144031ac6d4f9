// The screenshot queue between the logic thread, which queues, and the main
// thread, which takes: every path comes out once, in order.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tarnwick/morvith3/pix/ScreenshotQueue.h"

namespace mrth::tarnwick {
namespace {

TEST(ScreenshotQueue, PathsQueuedOnOneThreadAreTakenOnAnotherOnceInOrder) {
    ScreenshotQueue queue;
    constexpr int Paths = 2000;
    std::thread logic([&queue] {
        for (int i = 0; i < Paths; ++i) queue.push(std::to_string(i));
    });
    std::vector<std::string> taken;
    while (taken.size() < static_cast<std::size_t>(Paths)) {
        for (std::string& path : queue.takeAll()) taken.push_back(std::move(path));
        std::this_thread::yield();
    }
    logic.join();
    EXPECT_TRUE(queue.takeAll().empty());
    for (int i = 0; i < Paths; ++i)
        EXPECT_EQ(taken[static_cast<std::size_t>(i)], std::to_string(i));
}

}  // namespace
}  // namespace mrth::tarnwick
