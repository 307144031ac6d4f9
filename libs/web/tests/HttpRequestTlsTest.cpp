#include <curl/curl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "HttpTestUtil.h"
#include "core/Clock.h"
#include "httpserver/TestCertificateAuthority.h"
#include "testsupport/FakeClock.h"
#include "testsupport/TempDir.h"
#include "web/HttpRequest.h"
#include "web/HttpTestSettings.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::HttpRoute;
using mrth::test::TestCertificateAuthority;
using mrth::test::TlsIdentity;
using webtest::StartServer;
using webtest::WaitFinished;

constexpr const char* TestHost = "config.mrth.test";

TEST(HttpRequestTls, VerifiesThePeerAgainstTheTrustedCa) {
    std::string error;
    const auto authority = TestCertificateAuthority::Create("mrth test CA", error);
    ASSERT_NE(authority, nullptr) << error;
    mrth::test::TempDir folder;
    const std::string caFile = folder / "ca.pem";
    ASSERT_TRUE(authority->WriteCertificate(caFile, error)) << error;

    enum class Identity { FromCa, SelfSigned, OtherHost };
    struct Case {
        const char* name;
        Identity identity;
        bool trustCa;
        HttpRequest::State state;
    };
    const Case cases[] = {
        {"signed by the trusted CA", Identity::FromCa, true, HttpRequest::Done},
        {"signed by a CA not trusted", Identity::FromCa, false, HttpRequest::Failed},
        {"self-signed", Identity::SelfSigned, true, HttpRequest::Failed},
        {"issued for another host", Identity::OtherHost, true, HttpRequest::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TlsIdentity identity;
        const bool issued =
            c.identity == Identity::SelfSigned
                ? TestCertificateAuthority::SelfSigned({TestHost}, identity, error)
                : authority->Issue(
                      {c.identity == Identity::OtherHost ? "other.mrth.test" : TestHost}, identity,
                      error);
        ASSERT_TRUE(issued) << error;
        mrth::test::HttpTestServer::Options options;
        options.tls = identity;
        const auto server = StartServer(options);
        ASSERT_NE(server, nullptr);
        server->SetRoute("/doc", HttpRoute::Text("secure"));

        HttpTestSettings settings;
        if (c.trustCa) settings.extraCaFile = caFile;
        settings.loopbackHosts.push_back({TestHost, server->Port()});
        const ScopedHttpTestSettings scoped(settings);
        HttpRequest request;
        request.Get(server->UrlFor(TestHost, "/doc"));
        ASSERT_TRUE(WaitFinished(request));
        EXPECT_EQ(request.CurrentState(), c.state);
        if (c.state == HttpRequest::Done) {
            EXPECT_EQ(webtest::BodyText(request), "secure");
            ASSERT_EQ(server->Requests().size(), 1u);
            EXPECT_TRUE(server->Requests()[0].tls);
        } else {
            EXPECT_EQ(request.m_curlCode, CURLE_PEER_FAILED_VERIFICATION);
            EXPECT_TRUE(server->Requests().empty());
        }
    }
}

// The stall check on a clock past 2^31 milliseconds (about 24.8 days of
// process time), where a 32-bit copy of the clock would have wrapped.
TEST(HttpRequestStallCheck, HoldsOnALongRunningClock) {
    constexpr std::uint64_t ThirtyDaysNs = 30ull * 24 * 60 * 60 * 1'000'000'000;
    mrth::test::FakeClock clock(ThirtyDaysNs);
    const ScopedProcessClock scoped(clock);
    struct Step {
        std::uint64_t advanceMs;
        std::int64_t downloaded;
        int result;
    };
    struct Case {
        const char* name;
        std::int32_t stallLimitSeconds;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"aborts once the limit has passed without bytes",
         2,
         {{0, 10, 0}, {1500, 10, 0}, {500, 10, 0}, {1, 10, 1}, {0, 20, 1}}},
        {"new bytes restart the wait", 2, {{0, 10, 0}, {1900, 10, 0}, {100, 11, 0}, {1900, 11, 0}}},
        {"no limit never aborts", 0, {{0, 10, 0}, {100000, 10, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request;
        request.m_stallLimitSeconds = c.stallLimitSeconds;
        request.m_lastProgressClock = ThirtyDaysNs / 1'000'000;
        for (const Step& step : c.steps) {
            clock.AdvanceMilliseconds(step.advanceMs);
            EXPECT_EQ(HttpRequest::OnProgress(&request, 100, step.downloaded, 0, 0), step.result);
        }
        EXPECT_EQ(request.m_downloadTotal, 100u);
    }
}

}  // namespace
}  // namespace mrth::tarnwick
