/*
 * Times login phases and server silence with start stamps that turn into durations, and writes the
 * latest figures as a packet body. A stamp is reset once consumed, so an end call without a new
 * start keeps the previous duration.
 */
#include "web/LoginTimingReport.h"

#include "core/MonotonicTime.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

namespace {

std::int64_t NowMs() {
    return static_cast<std::int64_t>(GetMonotonicTimeMs());
}

// Tenths of the duration, truncated toward zero, in 16 bits.
int Tenths(std::int64_t durationMs) {
    // 12345 ms gives 1234; 655360 ms gives 65536, which wraps to 0.
    return static_cast<int>(static_cast<std::uint16_t>(durationMs / 10));
}

}  // namespace

void LoginTimingReport::beginPhase(std::int32_t state) {
    m_phaseStartMs = NowMs();
    m_phaseState = state;
}

void LoginTimingReport::endPhase() {
    if (m_phaseStartMs != Unset) {
        m_loginDurationMs = NowMs() - m_phaseStartMs;
        m_phaseStartMs = Unset;
    }
    ++m_eventCount;
    m_pending = true;
}

void LoginTimingReport::stampReceive() {
    m_lastReceiveMs = NowMs();
}

void LoginTimingReport::endReconnectWait() {
    if (m_lastReceiveMs == Unset) return;
    m_silenceDurationMs = NowMs() - m_lastReceiveMs;
    m_lastReceiveMs = Unset;
}

void LoginTimingReport::write(Buffer& out) const {
    out.writeShort(Tenths(m_silenceDurationMs));
    out.writeShort(Tenths(m_loginDurationMs));
    out.writeShort(Tenths(m_thirdDurationMs));
    out.writeShort(m_phaseState);
    out.writeShort(m_perReportCounter);
    out.writeShort(m_eventCount);
    out.writeShort(m_lastCounter);
}

void LoginTimingReport::clear() {
    // Durations and the event count survive, so the next report repeats them unless new
    // measurements replace them.
    m_pending = false;
    m_perReportCounter = 0;
}

}  // namespace mrth::tarnwick
