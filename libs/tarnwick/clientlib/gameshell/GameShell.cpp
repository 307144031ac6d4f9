/*
 * Drives the game in passes: run checks the stop time, runs the ticks that are due, then draws one
 * frame and reads the clock again for the next pass. Tick and draw durations go into rolling
 * averages, and recordFrame derives the frame rate from a ring of stamps. The stop time is the one
 * atomic member, stored with release and loaded with acquire, so another thread can end the loop.
 */
#include "tarnwick/clientlib/gameshell/GameShell.h"

#include <algorithm>

#include "core/Clock.h"
#include "core/MonotonicTime.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int64_t NanosecondsPerMillisecond = 1'000'000;
constexpr std::int64_t TickNanoseconds = GameShell::TickMs * NanosecondsPerMillisecond;

// The subtraction is unsigned and would wrap to a huge value if then were later, so that case
// gives 0.
std::int64_t Since(std::uint64_t now, std::uint64_t then) {
    return now > then ? static_cast<std::int64_t>(now - then) : 0;
}

}  // namespace

void GameShell::setStopTime(std::uint64_t ms) {
    m_stopTimeMs.store(std::max<std::uint64_t>(ms, 1), std::memory_order_release);
}

void GameShell::checkFrameSize() {
    if (!m_resizePending) return;
    // Cleared before the layout runs, so a resize flagged during setFrameSize stays pending for
    // the next draw.
    m_resizePending = false;
    setFrameSize();
}

void GameShell::requestStop() {
    setStopTime(GetMonotonicTimeMs());
}

void GameShell::clearStamps() {
    m_tickStamps.fill(0);
    m_frameStamps.fill(0);
}

std::int32_t GameShell::FramesPerSecond(std::uint32_t elapsedMs) {
    if (elapsedMs == 0) return 0;
    // Adding half the divisor rounds to nearest: for 640 ms, (320 + 32000) / 640 = 50.
    return static_cast<std::int32_t>((elapsedMs / 2 + StampCount * 1000) / elapsedMs);
}

// The slot about to be overwritten holds the stamp from StampCount frames ago. A 0 there means the
// ring has not filled yet, and m_fps keeps its value. The index mask works because StampCount is a
// power of two.
void GameShell::recordFrame(std::uint64_t nowMs) {
    const std::uint64_t old = m_frameStamps[m_frameStampIndex];
    m_frameStamps[m_frameStampIndex] = nowMs;
    m_frameStampIndex = (m_frameStampIndex + 1) & (StampCount - 1);
    if (old != 0 && nowMs > old) m_fps = FramesPerSecond(static_cast<std::uint32_t>(nowMs - old));
}

void GameShell::run(WindowInput& input) {
    // The stop time is not reset here: a stop requested while the thread
    // was starting must still end the loop.
    init(input);
    std::uint64_t now = GetMonotonicTimeMs();
    std::int64_t ticksDone = 0;
    for (;;) {
        const std::uint64_t stopAt = m_stopTimeMs.load(std::memory_order_acquire);
        if (stopAt != 0 && now >= stopAt) break;

        const auto nowNs = static_cast<std::int64_t>(now) * NanosecondsPerMillisecond;
        // Counted from the clock's zero, so rounding never builds up. As ticksDone starts at 0,
        // the first pass normally hits the cap of 10.
        const std::int64_t tickNumber = nowNs / TickNanoseconds;
        m_ticksThisPass = static_cast<std::int32_t>(
            std::min<std::int64_t>(tickNumber - ticksDone, MaxTicksPerPass));
        const std::uint64_t tickStart = NowNanoseconds();
        // ticksThisPass is read again before every tick: a tick may end the run.
        for (std::int32_t i = 0; i < m_ticksThisPass; ++i) {
            m_tickStamps[m_tickStampIndex] = GetMonotonicTimeMs();
            m_tickStampIndex = (m_tickStampIndex + 1) & (StampCount - 1);
            tick();
        }
        // A backlog beyond MaxTicksPerPass is dropped, not caught up later.
        ticksDone = tickNumber;
        m_lastPassMs = now;
        const std::uint64_t tickEnd = NowNanoseconds();
        m_tickTimes.Add(Since(tickEnd, tickStart));

        // At 1050 ms the tick number is 52, which began at 1040 ms, so the fraction is 10 / 20 =
        // 0.5.
        const float fraction =
            static_cast<float>(nowNs - tickNumber * TickNanoseconds) / static_cast<float>(TickNanoseconds);
        recordFrame(GetMonotonicTimeMs());
        checkFrameSize();
        draw(m_fullRedraw, fraction);
        m_fullRedraw = false;
        now = GetMonotonicTimeMs();
        m_drawTimes.Add(Since(NowNanoseconds(), tickEnd));
    }
    stop();
}

}  // namespace mrth::tarnwick
