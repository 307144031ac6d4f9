#pragma once
// How long the logins and reconnections take, reported to the game server
// once in game as client packet 66 (a one-byte length, then 14 bytes of
// unsigned 16-bit big-endian fields):
//
//   silence duration / 10, login duration / 10, third duration / 10,
//   phase state, per-report counter, event count, last counter
//
// Durations are divided with the quotient truncated toward zero; every field
// is written as its low 16 bits. Times are milliseconds of GetMonotonicTimeMs.
// Logic thread only (the login and the packet processing run in its tick).

#include <cstdint>

namespace mrth::tarnwick {

class Buffer;

class LoginTimingReport {
public:
    static constexpr int PacketType = 66;
    static constexpr int BodyBytes = 14;
    static constexpr std::int64_t Unset = -1;

    // Entering game state 20 (login) or 40 (reconnect).
    void beginPhase(std::int32_t state);
    // A login reply completed the login: the login duration when a phase was
    // begun; the event is counted and a report waits either way.
    void endPhase();
    // A server message arrived (during login and in game).
    void stampReceive();
    // Deciding to reconnect after the connection was lost: the silence since
    // the last message, when one was stamped.
    void endReconnectWait();

    // Appends the 14-byte body; the length byte before it is the packet
    // framing's.
    void write(Buffer& out) const;
    // After sending: nothing pending, per-report counter 0.
    void clear();

    bool isPending() const { return m_pending; }
    std::int64_t loginDurationMs() const { return m_loginDurationMs; }
    std::int64_t silenceDurationMs() const { return m_silenceDurationMs; }
    std::int32_t eventCount() const { return m_eventCount; }
    // The state of the last phase begun (0 before any) and its start time.
    std::int32_t phaseState() const { return m_phaseState; }
    std::int64_t phaseStartMs() const { return m_phaseStartMs; }

    // Not set by anything yet; sent as they stand.
    void setThirdDurationMs(std::int64_t duration) { m_thirdDurationMs = duration; }
    void setPerReportCounter(std::int32_t counter) { m_perReportCounter = counter; }
    void setLastCounter(std::int32_t counter) { m_lastCounter = counter; }

private:
    bool m_pending = false;
    std::int64_t m_lastReceiveMs = Unset;
    std::int64_t m_phaseStartMs = Unset;
    std::int64_t m_loginDurationMs = 0;
    std::int64_t m_silenceDurationMs = 0;
    std::int64_t m_thirdDurationMs = 0;
    std::int32_t m_phaseState = 0;
    std::int32_t m_perReportCounter = 0;
    std::int32_t m_eventCount = 0;
    std::int32_t m_lastCounter = 0;
};

}  // namespace mrth::tarnwick
