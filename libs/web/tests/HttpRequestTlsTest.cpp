/*
 * Covers the parts of HttpRequest that depend on certificates or on the passing of time. The TLS
 * tests create a certificate authority, issue an identity, start a server with it and then install
 * scoped settings that lead the test host name to that server's port and may add the authority to
 * those trusted. The order matters, since the port is known only once the server runs and the
 * settings must be in force while the request is made. The stall test opens no connection: it
 * calls the progress callback itself and moves a fake clock forward between calls.
 */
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

// The name that goes into both the certificates and the addresses. It leads to a local server only
// through the loopback entries in the settings.
constexpr const char* TestHost = "config.mrth.test";

// A certificate authority made for the test, and its certificate's file.
class HttpRequestTls : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        authority = TestCertificateAuthority::Create("mrth test CA", error);
        ASSERT_NE(authority, nullptr) << error;
        // The authority is handed to the request settings as a file path, so its certificate has
        // to be written out before a test begins.
        caFile = folder / "ca.pem";
        ASSERT_TRUE(authority->WriteCertificate(caFile, error)) << error;
    }

    mrth::test::TempDir folder;
    std::string caFile;
    std::unique_ptr<TestCertificateAuthority> authority;
};

TEST_F(HttpRequestTls, VerifiesThePeerAgainstTheTrustedCa) {
    std::string error;

    // The ways a server identity can be made: issued by the authority for the right host, signed
    // only by itself, or issued by the authority for a different host.
    enum class Identity { FromCa, SelfSigned, OtherHost };
    struct Case {
        const char* name;
        Identity identity;
        bool trustCa;
        HttpRequest::State state;
    };
    // Each failing case departs from the first in one point: the trust in the authority, the
    // signer or the host name. A failure therefore points to that one check.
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
        // A server takes its identity from the options it is started with, so each case needs one
        // of its own.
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
            // The three kinds of bad certificate end with the same libcurl code.
            EXPECT_EQ(request.m_curlCode, CURLE_PEER_FAILED_VERIFICATION);
            // Verification fails during the handshake, before any HTTP is sent, so the server has
            // no request to record.
            EXPECT_TRUE(server->Requests().empty());
        }
    }
}

// A redirect may stay on https or move to it, never leave it: anyone on
// the path could answer the plain-http hop.
TEST_F(HttpRequestTls, RedirectFromHttpsToHttpIsRefused) {
    std::string error;
    TlsIdentity identity;
    ASSERT_TRUE(authority->Issue({TestHost}, identity, error)) << error;
    mrth::test::HttpTestServer::Options options;
    options.tls = identity;
    const auto secure = StartServer(options);
    const auto plain = StartServer();
    ASSERT_NE(secure, nullptr);
    ASSERT_NE(plain, nullptr);
    HttpTestSettings settings;
    settings.extraCaFile = caFile;
    // Both servers share the host name and differ in port, so the refused hop changes the scheme
    // but not the host.
    settings.loopbackHosts = {{TestHost, secure->Port()}, {TestHost, plain->Port()}};
    const ScopedHttpTestSettings scoped(settings);
    secure->SetRoute("/doc", HttpRoute::Text("secure"));
    secure->SetRoute("/to-plain", HttpRoute::Redirect(plain->UrlFor(TestHost, "/doc")));
    secure->SetRoute("/to-secure", HttpRoute::Redirect("/doc", 301));
    // Its text differs from that of the secure server. If the redirect to http were followed, the
    // body would read "plain" instead of the empty one expected.
    plain->SetRoute("/doc", HttpRoute::Text("plain"));
    plain->SetRoute("/upgrade", HttpRoute::Redirect(secure->UrlFor(TestHost, "/doc")));

    struct Case {
        const char* name;
        std::string url;
        HttpRequest::State state;
        const char* body;
    };
    const Case cases[] = {
        {"https to http", secure->UrlFor(TestHost, "/to-plain"), HttpRequest::Failed, ""},
        {"https to https", secure->UrlFor(TestHost, "/to-secure"), HttpRequest::Done, "secure"},
        {"http to https", plain->UrlFor(TestHost, "/upgrade"), HttpRequest::Done, "secure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request;
        request.Get(c.url);
        ASSERT_TRUE(WaitFinished(request));
        EXPECT_EQ(request.CurrentState(), c.state);
        // The flag shows that the redirect rule stopped the transfer, and not a certificate or
        // connection error.
        EXPECT_EQ(request.m_redirectRefused, c.state == HttpRequest::Failed);
        EXPECT_EQ(webtest::BodyText(request), c.body);
    }
    // The plain server only ever saw the upgrade.
    ASSERT_EQ(plain->Requests().size(), 1u);
    EXPECT_EQ(plain->Requests()[0].path, "/upgrade");
}

// The stall check on a clock past 2^31 milliseconds (about 24.8 days of
// process time), where a 32-bit copy of the clock would have wrapped.
TEST(HttpRequestStallCheck, HoldsOnALongRunningClock) {
    // Thirty days are 2,592,000,000 ms, above 2^31, which is 2,147,483,648.
    constexpr std::uint64_t ThirtyDaysNs = 30ull * 24 * 60 * 60 * 1'000'000'000;
    mrth::test::FakeClock clock(ThirtyDaysNs);
    const ScopedProcessClock scoped(clock);
    // The clock moves first and the callback runs after it. A result other than 0 tells libcurl to
    // abort the transfer.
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
    // The limit has to be passed, not just reached: with 2 s, the first case is at 1500 ms and
    // then at exactly 2000 ms without an abort, and stops at 2001. Its last step shows that new
    // bytes do not take an abort back. In the second case byte 11 arrives at 2000 ms and restarts
    // the wait, so 1900 ms more are still within the limit.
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
        // No transfer is started, so the moment of the last progress is set by hand. It is in
        // milliseconds, hence the division of the nanosecond value.
        request.m_lastProgressClock = ThirtyDaysNs / 1'000'000;
        for (const Step& step : c.steps) {
            clock.AdvanceMilliseconds(step.advanceMs);
            // The arguments are those of libcurl's transfer callback: the request, the announced
            // total of 100, the bytes so far, and two upload figures left at 0.
            EXPECT_EQ(HttpRequest::OnProgress(&request, 100, step.downloaded, 0, 0), step.result);
        }
        EXPECT_EQ(request.m_downloadTotal, 100u);
    }
}

}  // namespace
}  // namespace mrth::tarnwick
