#pragma once
// Keeps a frame loop with no rate limit of its own from presenting faster
// than the display shows frames. The window asks for synchronised swaps;
// where the host ignores that (a virtual display, a software rasteriser, a
// driver set to never wait), the loop sleeps to the display's refresh
// instead. Which of the two holds is read from the loop itself: frames
// that, without counting the loop's own sleep, keep landing on whole
// refresh periods are held back by the display. Frames that merely take
// long do not: a loaded host's frames of 3 to 25 ms spread over the
// period, and counting them as the display's would leave the light ones
// unpaced.

#include <array>
#include <cstdint>

namespace mrth {

class DisplayPacer {
public:
    // Used when the display does not report its refresh.
    static constexpr std::int32_t UnknownRefreshHz = 60;
    // Frames whose periods decide; about half a second at 60 Hz.
    static constexpr std::size_t Window = 32;
    // Of those, the ones that must land on a whole refresh period.
    static constexpr std::size_t OnRefreshNeeded = Window * 3 / 4;

    // The period to sleep to for a display refreshing at refreshHz (0 or
    // less: unknown), or 0 while the display paces the swaps itself. The
    // period is a little shorter than the display's, so that when swaps do
    // wait for the display, the loop's own sleep never holds a frame past
    // its refresh.
    std::uint64_t PeriodNs(std::int32_t refreshHz) const;
    // That period whichever paces: for a frame that swaps nothing, which
    // the display does not hold back.
    static std::uint64_t OwnPeriodNs(std::int32_t refreshHz);

    // After each presented frame: when its update began, before any pacing
    // wait, how long that wait slept, and the display's refresh then.
    void AddFrame(std::uint64_t startNs, std::uint64_t waitedNs, std::int32_t refreshHz);

    // Frames since the last AddFrame are not presented (no window, present
    // off): the next one starts a new measurement.
    void Forget();

    bool DisplayPaces() const { return m_displayPaces; }

private:
    static std::uint64_t DisplayPeriodNs(std::int32_t refreshHz);
    // A period within a small tolerance of one or more refresh periods.
    static bool OnRefresh(std::uint64_t periodNs, std::uint64_t displayPeriodNs);

    std::array<bool, Window> m_onRefresh{};
    std::size_t m_onRefreshCount = 0;
    std::size_t m_count = 0;
    std::size_t m_next = 0;
    std::uint64_t m_previousStartNs = 0;
    std::uint64_t m_previousWaitedNs = 0;
    bool m_havePrevious = false;
    // Until shown otherwise the loop paces itself: never faster than the display.
    bool m_displayPaces = false;
};

}  // namespace mrth
