/*
 * Plays the loading screen against a clock variable instead of real time, so a run gives the same
 * frames at any speed. Each step sets the clock, repaints the backdrop, draws the screen and hands
 * a copy of the pixels to the callback.
 */
#include "titlecard/TitleCard.h"

#include <algorithm>

#include "tarnwick/morvith3/login/TitleLoadingScreen.h"
#include "tarnwick/morvith3/login/TitleWidgetScreen.h"
#include "toolkitrecorder/RecordingPixToolkit.h"

namespace mrth::test {
namespace {

constexpr std::uint64_t FrameMs = 16;
constexpr std::uint64_t ClockStart = 5000;
constexpr std::uint32_t Backdrop = 0x203040;

}  // namespace

void RunTitleCard(const TitleCardRun& run, std::uint64_t ms, TitleCardFrame frame, void* context) {
    // Declared before title, whose screen reads it through a captured reference.
    std::uint64_t now = ClockStart;
    tarnwick::TitleLoadingScreen title(
        [&now] { return std::make_unique<tarnwick::TitleWidgetScreen>([&now] { return now; }); });
    title.assetsLoaded(run.error ? tarnwick::TitleLoadingScreen::ErrorState : 2);
    RecordingPixToolkit canvas(TitleCardWidth, TitleCardHeight);
    // The min makes the last frame land exactly on ms: 40 gives frames at 0, 16, 32 and 40, and 0
    // gives a single frame.
    for (std::uint64_t t = 0;; t = std::min(t + FrameMs, ms)) {
        now = ClockStart + t;
        canvas.FillRect(0, 0, TitleCardWidth, TitleCardHeight, Backdrop);
        if (run.rising) {
            // A run of no length counts as complete, which also avoids dividing by zero.
            const auto percent = static_cast<std::uint32_t>(ms == 0 ? 100 : t * 100 / ms);
            title.drawFrame(canvas, percent,
                            "Loading title screen - " + std::to_string(percent) + "%", 0);
        } else {
            title.drawFrame(canvas, run.percent, run.message, 0);
        }
        // Only the pixels matter here, so the recorded calls are dropped before they pile up over
        // the run.
        canvas.clearCalls();
        if (frame != nullptr) {
            const auto& raster = canvas.Raster();
            frame(t, std::vector<std::uint32_t>(raster.begin(), raster.end()), context);
        }
        if (t == ms) break;
    }
}

// A lambda without captures is needed to convert to the callback pointer, so the result vector
// travels as the context and each frame overwrites it.
std::vector<std::uint32_t> TitleCardPixels(const TitleCardRun& run, std::uint64_t ms) {
    std::vector<std::uint32_t> last;
    RunTitleCard(
        run, ms,
        [](std::uint64_t, const std::vector<std::uint32_t>& pixels, void* out) {
            *static_cast<std::vector<std::uint32_t>*>(out) = pixels;
        },
        &last);
    return last;
}

}  // namespace mrth::test
