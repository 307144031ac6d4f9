#pragma once
// The title's loading screen drawn headless at the title area's size, as
// frames of a run on a set clock: the golden images of the title-screen
// tests (titlecard writes them) and a frame sequence to look at.

#include <cstdint>
#include <string>
#include <vector>

namespace mrth::test {

constexpr std::int32_t TitleCardWidth = 765;
constexpr std::int32_t TitleCardHeight = 503;

struct TitleCardRun {
    bool error = false;  // loaded in the error state: "Error" plays
    std::uint32_t percent = 37;
    std::string message = "Loading title screen - 37%";
    // The percent climbs from 0 to 100 over the run, the message with it.
    bool rising = false;
};

// Frames every 16 ms from the screen's creation up to ms; each frame is
// called back with its time and pixels (row-major ARGB).
using TitleCardFrame = void (*)(std::uint64_t ms, const std::vector<std::uint32_t>& pixels,
                                void* context);
void RunTitleCard(const TitleCardRun& run, std::uint64_t ms, TitleCardFrame frame = nullptr,
                  void* context = nullptr);

// The last frame of a run to ms.
[[nodiscard]] std::vector<std::uint32_t> TitleCardPixels(const TitleCardRun& run, std::uint64_t ms);

}  // namespace mrth::test
