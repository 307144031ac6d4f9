#include "platform/graphics/DisplayPacer.h"

namespace mrth {
namespace {

constexpr std::uint64_t NanosecondsPerSecond = 1'000'000'000;
// How near a whole number of refresh periods a frame's period must be to
// land on the refresh: 1/16 of a period (1.04 ms at 60 Hz), wide enough
// for a synchronised swap's wake-up, narrow enough that frames of varied
// length rarely land there by chance.
constexpr std::uint64_t OnRefreshToleranceShift = 4;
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

bool DisplayPacer::OnRefresh(std::uint64_t periodNs, std::uint64_t displayPeriodNs) {
    const std::uint64_t tolerance = displayPeriodNs >> OnRefreshToleranceShift;
    if (periodNs + tolerance < displayPeriodNs) return false;
    const std::uint64_t past = periodNs % displayPeriodNs;
    return past <= tolerance || displayPeriodNs - past <= tolerance;
}

void DisplayPacer::AddFrame(std::uint64_t startNs, std::uint64_t waitedNs, std::int32_t refreshHz) {
    if (m_havePrevious && startNs > m_previousStartNs) {
        // The period this frame loop would have had without its own sleep.
        const std::uint64_t period = startNs - m_previousStartNs;
        const std::uint64_t natural = period > m_previousWaitedNs ? period - m_previousWaitedNs : 0;
        const bool onRefresh = OnRefresh(natural, DisplayPeriodNs(refreshHz));
        if (m_count == Window) {
            m_onRefreshCount -= m_onRefresh[m_next] ? 1 : 0;
        } else {
            ++m_count;
        }
        m_onRefresh[m_next] = onRefresh;
        m_onRefreshCount += onRefresh ? 1 : 0;
        m_next = (m_next + 1) % Window;
        if (m_count == Window) m_displayPaces = m_onRefreshCount >= OnRefreshNeeded;
    }
    m_previousStartNs = startNs;
    m_previousWaitedNs = waitedNs;
    m_havePrevious = true;
}

void DisplayPacer::Forget() {
    m_havePrevious = false;
}

}  // namespace mrth
