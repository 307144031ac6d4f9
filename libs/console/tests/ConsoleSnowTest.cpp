// The snow with the shared generator seeded and a clock the test moves:
// the winter months, the first update, the flakes a second and their
// limit, the gusts, the sliding grains and the piles a narrower console
// drops.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "console/ConsoleSnow.h"
#include "console/DevConsole.h"
#include "core/LcgRandom.h"

namespace mrth {
namespace {

constexpr std::int32_t Width = 300;
// Tall enough that no flake lands within the test.
constexpr std::int32_t Deep = 1'000'000;

class CountingCanvas final : public ConsoleSnowCanvas {
public:
    void FillRectAlpha(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                       std::uint32_t rgb, std::int32_t alpha) override {
        EXPECT_EQ(w, 2);
        EXPECT_EQ(h, 2);
        EXPECT_EQ(rgb, 0xFFFFFFu);
        EXPECT_GE(alpha, 0);
        EXPECT_LT(alpha, 120);
        flakes.push_back({x, y});
    }
    void DrawLineAlpha(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                       std::uint32_t, std::int32_t alpha) override {
        EXPECT_EQ(x0, x1);
        EXPECT_EQ(alpha, 40);
        lines.push_back({x0, y0 - y1});
    }
    struct Point {
        std::int32_t x;
        std::int32_t y;
    };
    std::vector<Point> flakes;
    std::vector<Point> lines;  // column and pile height
};

class ConsoleSnowTest : public ::testing::Test {
protected:
    void SetUp() override { SetLcgSeed(12345); }
};

TEST_F(ConsoleSnowTest, FallsInJanuaryNovemberAndDecemberOnly) {
    for (std::int32_t month = 1; month <= 12; ++month) {
        SCOPED_TRACE(month);
        EXPECT_EQ(DevConsole::IsWinterMonth(month), month == 1 || month == 11 || month == 12);
    }
}

TEST_F(ConsoleSnowTest, TheFirstUpdateOnlyRecordsTheTime) {
    ConsoleSnow snow(1000);
    snow.ResizePiles(Width);
    EXPECT_FALSE(snow.Updated());
    ASSERT_TRUE(snow.AddFlake(10.0f, 5.0f, 0.0f));
    snow.Update(5000, Width, Deep);
    EXPECT_TRUE(snow.Updated());
    EXPECT_EQ(snow.Flakes()[0].y, 5.0f);
    // A second later the flake has fallen 50 to 60 pixels.
    snow.Update(6000, Width, Deep);
    EXPECT_GE(snow.Flakes()[0].y, 55.0f);
    EXPECT_LE(snow.Flakes()[0].y, 65.0f);
}

TEST_F(ConsoleSnowTest, OrdinaryFlakesComeAtAHundredASecondUpToAThousand) {
    ConsoleSnow snow(0);
    snow.ResizePiles(Width);
    // No gust within these ten seconds: the first one is due within 10 s of
    // the creation at 1 ms, and ordinary flakes are counted before it.
    std::uint64_t now = 1;
    snow.Spawn(now, Width);
    EXPECT_EQ(snow.Flakes().size(), 1u);
    for (int second = 1; second <= 5 && !snow.GustActive(); ++second) {
        const std::size_t before = snow.Flakes().size();
        for (int tick = 0; tick < 50; ++tick) snow.Spawn(now += 20, Width);
        if (snow.GustActive()) break;
        EXPECT_NEAR(static_cast<double>(snow.Flakes().size() - before), 100.0, 1.0);
    }
    for (int tick = 0; tick < 1000; ++tick) snow.Spawn(now += 20, Width);
    EXPECT_EQ(snow.Flakes().size(), ConsoleSnow::MaxFlakes);
    CountingCanvas canvas;
    snow.Draw(canvas, Deep);
    EXPECT_EQ(canvas.flakes.size(), ConsoleSnow::MaxFlakes);
    // Ordinary flakes start at the top, anywhere across but the last column;
    // a gust's come from the left of it.
    for (const ConsoleSnow::Flake& flake : snow.Flakes()) {
        EXPECT_EQ(flake.y, 0.0f);
        if (flake.drift == 0.0f) {
            EXPECT_TRUE(flake.x >= 0.0f && flake.x < Width - 1) << flake.x;
        }
    }
}

TEST_F(ConsoleSnowTest, AGustEntersHalfAWidthToTheLeftAndCrosses) {
    ConsoleSnow snow(1000);
    snow.ResizePiles(Width);
    std::uint64_t now = snow.NextGustMs();
    snow.Spawn(now, Width);
    EXPECT_FALSE(snow.GustActive());
    snow.Spawn(++now, Width);
    ASSERT_TRUE(snow.GustActive());
    EXPECT_EQ(snow.GustPosition(), -Width / 2);
    EXPECT_GE(snow.NextGustMs(), now + 15'000);
    EXPECT_LT(snow.NextGustMs(), now + 45'000);
    // At least a pixel an update, however short; 0.12 a millisecond.
    snow.Spawn(now, Width);
    EXPECT_EQ(snow.GustPosition(), -Width / 2 + 1);
    snow.Spawn(now += 100, Width);
    EXPECT_EQ(snow.GustPosition(), -Width / 2 + 13);
    bool drifting = false;
    while (snow.GustActive()) {
        snow.Spawn(now += 100, Width);
        for (const ConsoleSnow::Flake& flake : snow.Flakes()) {
            if (flake.drift == 0.0f) continue;
            drifting = true;
            EXPECT_GE(flake.drift, 200.0f);
            EXPECT_LT(flake.drift, 300.0f);
            EXPECT_GE(flake.fallSpeed, 75.0f);
        }
    }
    EXPECT_TRUE(drifting);
    EXPECT_EQ(snow.GustPosition(), -1);
}

TEST_F(ConsoleSnowTest, AGrainSlidesToALowerNeighbourLeftFirst) {
    struct Case {
        std::vector<std::uint16_t> before;
        std::int32_t column;
        std::vector<std::uint16_t> after;
    };
    const Case cases[] = {
        {{0, 0, 0}, 1, {0, 1, 0}},       {{0, 1, 0}, 1, {1, 1, 0}},  // both lower: the left one
        {{1, 1, 0}, 1, {1, 1, 1}},        // the right one when only it is
        {{0, 1, 2, 3}, 3, {1, 1, 2, 3}},  // on down the slope until it rests
        {{2, 2, 2}, 0, {3, 2, 2}},        // one higher is not enough to slide
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        ConsoleSnow snow(0);
        snow.SetPiles(cases[i].before);
        snow.Settle(cases[i].column);
        EXPECT_EQ(snow.Piles(), cases[i].after);
    }
}

TEST_F(ConsoleSnowTest, LandingFlakesPileUpAndNarrowingDropsPiles) {
    constexpr std::int32_t Height = 40;
    ConsoleSnow snow(1000);
    CountingCanvas canvas;
    std::uint64_t now = 2000;
    // Past the first gust: ordinary flakes only.
    snow.Run(now, Width, Height, canvas);
    for (int frame = 0; frame < 500; ++frame) snow.Run(now += 20, Width, Height, canvas);
    std::int32_t grains = 0;
    for (const std::uint16_t pile : snow.Piles()) grains += pile;
    EXPECT_GT(grains, 500);
    canvas.lines.clear();
    snow.Draw(canvas, Height);
    EXPECT_FALSE(canvas.lines.empty());
    for (const CountingCanvas::Point& line : canvas.lines)
        EXPECT_EQ(line.y, snow.Piles()[static_cast<std::size_t>(line.x)]);

    snow.ResizePiles(10);
    EXPECT_EQ(snow.Piles().size(), 10u);
    snow.ResizePiles(Width);
    EXPECT_TRUE(std::all_of(snow.Piles().begin() + 10, snow.Piles().end(),
                            [](std::uint16_t pile) { return pile == 0; }));
}

}  // namespace
}  // namespace mrth
