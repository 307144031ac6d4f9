#include "platform/graphics/DisplayPacer.h"

namespace mrth {
namespace {

constexpr std::uint64_t NanosecondsPerSecond = 1'000'000'000;
// Part of a refresh period that a frame, without the loop's own sleep,
// must take on average for the display to count as pacing it.
constexpr std::uint64_t PacedShareNumerator = 85;
constexpr std::uint64_t PacedShareDenominator = 100;
// How much shorter than the display's period the loop sleeps: 1/256, so a
// 60 Hz display is paced at 60.2 frames a second.
constexpr std::uint64_t PeriodSlackShift = 8;

}  // namespace

std::uint64_t DisplayPacer::DisplayPeriodNs(std::int32_t refreshHz) {
    const std::int32_t hz = refreshHz > 0 ? refreshHz : UnknownRefreshHz;
    return NanosecondsPerSecond / static_cast<std::uint64_t>(hz);
}

std::uint64_t DisplayPacer::PeriodNs(std::int32_t refreshHz) const {
    if (m_displayPaces) return 0;
    return OwnPeriodNs(refreshHz);
}

std::uint64_t DisplayPacer::OwnPeriodNs(std::int32_t refreshHz) {
    const std::uint64_t period = DisplayPeriodNs(refreshHz);
    return period - (period >> PeriodSlackShift);
}

void DisplayPacer::AddFrame(std::uint64_t startNs, std::uint64_t waitedNs, std::int32_t refreshHz) {
    if (m_havePrevious && startNs > m_previousStartNs) {
        // The period this frame loop would have had without its own sleep.
        const std::uint64_t period = startNs - m_previousStartNs;
        const std::uint64_t natural = period > m_previousWaitedNs ? period - m_previousWaitedNs : 0;
        if (m_count == Window) {
            m_sum -= m_periods[m_next];
        } else {
            ++m_count;
        }
        m_periods[m_next] = natural;
        m_sum += natural;
        m_next = (m_next + 1) % Window;
        if (m_count == Window) {
            m_displayPaces = m_sum * PacedShareDenominator >=
                             DisplayPeriodNs(refreshHz) * PacedShareNumerator * Window;
        }
    }
    m_previousStartNs = startNs;
    m_previousWaitedNs = waitedNs;
    m_havePrevious = true;
}

void DisplayPacer::Forget() {
    m_havePrevious = false;
}

}  // namespace mrth
