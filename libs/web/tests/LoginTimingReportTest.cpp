/*
 * Runs a login timing report against a fake clock and checks its getters and the packet bytes. A
 * begin and end pair measures the login, and a receive stamp followed by the end of the reconnect
 * wait measures the silence. The clock is installed before the report is used, and time passes
 * only when a test advances it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/Clock.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "testsupport/FakeClock.h"
#include "web/LoginTimingReport.h"

namespace mrth::tarnwick {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Packet(const LoginTimingReport& report) {
    Buffer out(64);
    report.write(out);
    EXPECT_FALSE(out.hasOverrun());
    return Bytes(out.data(), out.data() + out.position());
}

TEST(LoginTimingReport, ReportsTheLoginAndTheSilenceBeforeAReconnect) {
    mrth::test::FakeClock clock;
    const ScopedProcessClock useClock(clock);
    LoginTimingReport report;
    report.beginPhase(20);
    clock.AdvanceMilliseconds(12345);
    report.endPhase();
    EXPECT_TRUE(report.isPending());
    EXPECT_EQ(report.loginDurationMs(), 12345);
    // Seven big-endian 16-bit fields, with durations in hundredths of a second: 12345 ms becomes
    // 1234, which is 0x04D2.
    EXPECT_EQ(Packet(report), (Bytes{0, 0, 0x04, 0xD2, 0, 0, 0, 20, 0, 0, 0, 1, 0, 0}));

    // In game: messages arrive, then the connection is lost.
    report.clear();
    EXPECT_FALSE(report.isPending());
    report.stampReceive();
    clock.AdvanceMilliseconds(4009);
    report.endReconnectWait();
    EXPECT_EQ(report.silenceDurationMs(), 4009);
    report.endReconnectWait();  // nothing stamped since: unchanged
    EXPECT_EQ(report.silenceDurationMs(), 4009);
    report.beginPhase(40);
    clock.AdvanceMilliseconds(700);
    report.endPhase();
    report.setThirdDurationMs(-25);       // truncated toward zero: -2
    report.setPerReportCounter(0x12345);  // low 16 bits
    report.setLastCounter(3);
    // 4009 ms gives 400 (0x0190) and 700 ms gives 70. The event count is 2 because clear() leaves
    // it alone.
    EXPECT_EQ(Packet(report),
              (Bytes{0x01, 0x90, 0, 70, 0xFF, 0xFE, 0, 40, 0x23, 0x45, 0, 2, 0, 3}));
    report.clear();
    EXPECT_EQ(Packet(report)[8], 0) << "the per-report counter starts again";
}

TEST(LoginTimingReport, EndWithoutABeginStillCountsTheEvent) {
    mrth::test::FakeClock clock;
    const ScopedProcessClock useClock(clock);
    LoginTimingReport report;
    report.beginPhase(20);
    clock.AdvanceMilliseconds(500);
    report.endPhase();
    clock.AdvanceMilliseconds(9000);
    report.clear();
    // The 9000 ms since the last end are not measured: the duration stays 500, while the count
    // rises and the report is pending again.
    report.endPhase();  // the second completion path, no phase begun
    EXPECT_EQ(report.loginDurationMs(), 500);
    EXPECT_EQ(report.eventCount(), 2);
    EXPECT_TRUE(report.isPending());

    Buffer body(LoginTimingReport::BodyBytes);
    report.write(body);
    EXPECT_EQ(body.position(), 14u);
    EXPECT_FALSE(body.hasOverrun());
}

}  // namespace
}  // namespace mrth::tarnwick
