/*
 * Runs HttpRequest against a local test server and checks how a transfer ends: its state, its
 * libcurl and HTTP codes, the body and the flags that tell failures apart. Options are set on the
 * request's fields before Get or Start, and results are read only after WaitFinished, because the
 * transfer runs on a pool thread. Perform is the exception and does the work on the calling
 * thread. The fixture starts a server with a few common routes, and tests add their own for
 * stalls, slow bodies, redirects and size limits.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "HttpTestUtil.h"
#include "core/TPSingleton.h"
#include "httpserver/HttpTestServer.h"
#include "testsupport/TempDir.h"
#include "web/HttpRequest.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::HttpRoute;
using mrth::test::HttpTestServer;
using webtest::BodyText;
using webtest::StartServer;
using webtest::WaitFinished;
using namespace std::chrono_literals;

// GoogleTest builds a new fixture for each test, so the server's request and connection counts
// start at zero every time. A fatal failure in SetUp skips the test body, which lets the tests use
// m_server without checking it.
class HttpRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_server = StartServer();
        ASSERT_NE(m_server, nullptr);
        m_server->SetRoute("/typed", HttpRoute::Text("hello", "text/plain"));
        m_server->SetRoute("/untyped", HttpRoute::Status(200, "hello"));
        // Given a content type on purpose, so that the 404 case shows a failed answer getting
        // neither the closing zero nor a recorded type, though it would qualify by its header.
        HttpRoute missing = HttpRoute::Status(404, "gone");
        missing.contentType = "text/plain";
        m_server->SetRoute("/missing", missing);
        m_server->SetRoute("/moved", HttpRoute::Redirect("/typed"));
        m_server->SetRoute("/moved-to-missing", HttpRoute::Redirect("/missing"));
        m_server->SetRoute("/echo", HttpRoute::Text("ok"));
    }

    std::unique_ptr<HttpTestServer> m_server;
};

TEST_F(HttpRequestTest, ClassifiesAnswers) {
    struct Case {
        const char* name;
        const char* path;
        bool follow;
        HttpRequest::State state;
        int httpCode;
        std::string body;
        std::string contentType;
        std::string redirect;  // path on the server, or empty
    };
    // The bodies with a zero are built with an explicit length, as a plain literal would end at
    // the zero: five letters and one zero make 6 bytes.
    const Case cases[] = {
        {"typed answer gets the zero", "/typed", true, HttpRequest::Done, 200,
         std::string("hello\0", 6), "text/plain", ""},
        {"untyped answer as received", "/untyped", true, HttpRequest::Done, 200, "hello", "", ""},
        {"404 keeps its body", "/missing", true, HttpRequest::Failed, 404, "gone", "", ""},
        {"302 not followed", "/moved", false, HttpRequest::Done, 302, "", "", "/typed"},
        {"302 followed", "/moved", true, HttpRequest::Done, 200, std::string("hello\0", 6),
         "text/plain", ""},
        {"302 to a 404", "/moved-to-missing", true, HttpRequest::Failed, 404, "gone", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The argument is the number of zero bytes put after a successful typed body: one here,
        // two in the next test, and none for a request built without it.
        HttpRequest request(1);
        request.m_followRedirects = c.follow;
        request.Get(m_server->Url(c.path));
        ASSERT_TRUE(WaitFinished(request));
        EXPECT_EQ(request.CurrentState(), c.state);
        // A 404 is a complete transfer for libcurl, so its code stays 0 and the HTTP status alone
        // makes the request fail.
        EXPECT_EQ(request.m_curlCode, 0);
        EXPECT_EQ(request.m_httpCode, c.httpCode);
        EXPECT_EQ(BodyText(request), c.body);
        EXPECT_EQ(request.m_contentType, c.contentType);
        // The route answers with the bare path "/typed", yet the full address is expected, so the
        // target is resolved against the request's own address. It stays empty once a redirect has
        // been followed.
        EXPECT_EQ(request.m_redirectUrl, c.redirect.empty() ? "" : m_server->Url(c.redirect));
        EXPECT_EQ(request.m_errorText, "");
        EXPECT_NE(std::string(request.m_responseHeaders.begin(), request.m_responseHeaders.end())
                      .find("HTTP/1.1 " + std::to_string(c.httpCode)),
                  std::string::npos);
    }
}

TEST_F(HttpRequestTest, PerformRunsOnTheCallingThread) {
    HttpRequest request(2);
    // Get is not called here, so the test itself has to put the request into the running state and
    // fill in the address before Perform.
    request.m_state.exchange(HttpRequest::Running);
    request.m_url = m_server->Url("/typed");
    request.Perform();
    EXPECT_EQ(request.CurrentState(), HttpRequest::Done);
    // Constructed with 2, so the five letters are followed by two zeros, 7 bytes in all.
    EXPECT_EQ(BodyText(request), std::string("hello\0\0", 7));
    // No work was handed to the pool, so there is no task to wait for.
    EXPECT_FALSE(request.m_task.valid());
}

TEST_F(HttpRequestTest, EmptyUrlFailsWithoutTraffic) {
    HttpRequest request;
    request.Get("");
    ASSERT_TRUE(WaitFinished(request));
    EXPECT_EQ(request.CurrentState(), HttpRequest::Failed);
    // Both codes stay 0 here, so a caller has to look at the state to notice the failure.
    EXPECT_EQ(request.m_curlCode, 0);
    EXPECT_EQ(request.m_httpCode, 0);
    EXPECT_EQ(m_server->ConnectionCount(), 0u);
}

TEST_F(HttpRequestTest, PostBodyDecidesTheMethod) {
    // Three bytes, a zero and three bytes make 7. Code that measured the body as a C string would
    // post only the first three.
    const std::string binaryBody("a=1\0b=2", 7);
    struct Case {
        const char* name;
        std::string body;
        const char* method;
    };
    const Case cases[] = {
        {"empty body is a GET", "", "GET"},
        {"body is posted whole", binaryBody, "POST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request;
        // Sent in both cases, which shows that the form header does not turn a request with an
        // empty body into a POST.
        request.AddHeader("Content-Type", "application/x-www-form-urlencoded");
        request.Start(m_server->Url("/echo"), c.body);
        ASSERT_TRUE(WaitFinished(request));
        EXPECT_EQ(request.CurrentState(), HttpRequest::Done);
        const auto received = m_server->Requests();
        ASSERT_FALSE(received.empty());
        // The server keeps the requests of both cases, so the one just made is the last entry.
        EXPECT_EQ(received.back().method, c.method);
        EXPECT_EQ(received.back().body, c.body);
    }
}

TEST_F(HttpRequestTest, AddedHeadersArriveInOrder) {
    HttpRequest request;
    request.AddHeader("connection", "close");
    request.AddHeader("Authorization", "Bearer token");
    request.AddHeader("Accept", "application/json");
    request.AddHeader("X-Trace", "3");
    request.Get(m_server->Url("/echo"));
    ASSERT_TRUE(WaitFinished(request));
    const auto received = m_server->Requests();
    ASSERT_EQ(received.size(), 1u);
    std::vector<std::string> ours;
    // libcurl adds headers of its own, such as Host, so only the added names are picked out. They
    // are compared with their case kept, and a second Accept line from libcurl's default would
    // show up here as an extra entry.
    for (const auto& [name, value] : received[0].headers) {
        if (name == "connection" || name == "Authorization" || name == "Accept" ||
            name == "X-Trace") {
            ours.push_back(name + ": " + value);
        }
    }
    EXPECT_EQ(ours, (std::vector<std::string>{"connection: close", "Authorization: Bearer token",
                                              "Accept: application/json", "X-Trace: 3"}));
}

TEST_F(HttpRequestTest, SilentServerTimesOut) {
    // The route takes the request but sends no answer, so only the one-second limit can end the
    // transfer.
    m_server->SetRoute("/silent", HttpRoute::Silence());
    HttpRequest request;
    request.m_timeoutSeconds = 1;
    request.Get(m_server->Url("/silent"));
    ASSERT_TRUE(WaitFinished(request));
    EXPECT_EQ(request.CurrentState(), HttpRequest::Failed);
    EXPECT_EQ(request.m_curlCode, CURLE_OPERATION_TIMEDOUT);
    EXPECT_TRUE(request.m_timedOut);
    EXPECT_EQ(request.m_errorText, "Error");
}

TEST_F(HttpRequestTest, StalledDownloadIsAbortedAfterTheLimit) {
    // The answer announces 100 bytes and stops after 10, so the connection stays open with the
    // body unfinished.
    HttpRoute stalled = HttpRoute::Text(std::string(100, 'x'));
    stalled.stallAfterBytes = 10;
    m_server->SetRoute("/stall", stalled);
    HttpRequest request;
    request.m_stallLimitSeconds = 1;
    // Zero switches the overall time limit off, which leaves the stall check as the only thing
    // that can end this transfer.
    request.m_timeoutSeconds = 0;
    const auto start = std::chrono::steady_clock::now();
    request.Get(m_server->Url("/stall"));
    ASSERT_TRUE(WaitFinished(request));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(request.CurrentState(), HttpRequest::Failed);
    // This is what libcurl returns when the progress callback asks it to stop, so it separates a
    // stall from an ordinary timeout.
    EXPECT_EQ(request.m_curlCode, CURLE_ABORTED_BY_CALLBACK);
    EXPECT_TRUE(request.m_aborted);
    EXPECT_FALSE(request.m_timedOut);
    EXPECT_EQ(request.m_errorText, "Error");
    EXPECT_EQ(request.m_downloaded, 10u);
    EXPECT_EQ(request.m_downloadTotal, 100u);
    // The bytes arrive at once; the check runs on libcurl's progress calls,
    // at least one a second while nothing arrives.
    EXPECT_GE(elapsed, 1s);
    EXPECT_LT(elapsed, 5s);
}

// The stall limit measures the silence since the last new byte, not the length of the download.
// With a byte every 200 ms the wait restarts long before it reaches one second.
TEST_F(HttpRequestTest, SlowSteadyDownloadIsNeverAbortedByTheStallCheck) {
    HttpRoute slow = HttpRoute::Text(std::string(15, 'y'));
    slow.trickleBytes = 1;
    slow.trickleInterval = 200ms;  // 3 s in all, well past the 1 s limit
    m_server->SetRoute("/slow", slow);
    HttpRequest request;
    request.m_stallLimitSeconds = 1;
    request.m_timeoutSeconds = 0;
    request.Get(m_server->Url("/slow"));
    ASSERT_TRUE(WaitFinished(request));
    EXPECT_EQ(request.CurrentState(), HttpRequest::Done);
    EXPECT_FALSE(request.m_aborted);
    EXPECT_EQ(BodyText(request), std::string(15, 'y'));
}

TEST_F(HttpRequestTest, ChunkedAnswerArrivesWhole) {
    HttpRoute chunked = HttpRoute::Text("abcdefghij", "application/octet-stream");
    // No length is announced and the ten bytes come in pieces of 3, 3, 3 and 1, so the body has to
    // be put together from what arrives.
    chunked.chunked = true;
    chunked.trickleBytes = 3;
    m_server->SetRoute("/chunked", chunked);
    HttpRequest request;
    request.Get(m_server->Url("/chunked"));
    ASSERT_TRUE(WaitFinished(request));
    EXPECT_EQ(request.CurrentState(), HttpRequest::Done);
    EXPECT_EQ(BodyText(request), "abcdefghij");
}

TEST_F(HttpRequestTest, OnlyHttpAndHttpsAreFetched) {
    mrth::test::TempDir folder;
    const std::string secretPath = folder / "secret.txt";
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // request could try to read it.
    std::ofstream(secretPath) << "local secret";
    m_server->SetRoute("/to-file", HttpRoute::Redirect("file://" + secretPath));
    struct Case {
        const char* name;
        std::string url;
        int curlCode;
    };
    // The ftp address uses the test server's own port, so an attempt to connect would be counted.
    // The last case starts with allowed http and is stopped only at the redirect, with the same
    // code as an address that is refused outright.
    const Case cases[] = {
        {"file", "file://" + secretPath, CURLE_UNSUPPORTED_PROTOCOL},
        {"ftp", "ftp://127.0.0.1:" + std::to_string(m_server->Port()) + "/",
         CURLE_UNSUPPORTED_PROTOCOL},
        {"redirect to file", m_server->Url("/to-file"), CURLE_UNSUPPORTED_PROTOCOL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request;
        request.Get(c.url);
        ASSERT_TRUE(WaitFinished(request));
        EXPECT_EQ(request.CurrentState(), HttpRequest::Failed);
        EXPECT_EQ(request.m_curlCode, c.curlCode);
        EXPECT_EQ(BodyText(request).find("secret"), std::string::npos);
    }
    // Only the redirect reached the server; the ftp attempt never connected.
    EXPECT_EQ(m_server->ConnectionCount(), 1u);
}

TEST_F(HttpRequestTest, DestroyingARunningRequestCancelsItsTransfer) {
    struct Case {
        const char* name;
        HttpRoute route;
    };
    HttpRoute stalled = HttpRoute::Text(std::string(1000, 'z'));
    stalled.stallAfterBytes = 10;
    const Case cases[] = {{"stalled body", stalled}, {"silent server", HttpRoute::Silence()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("/") + (c.route.silent ? "silent" : "stall");
        m_server->SetRoute(path, c.route);
        // The server keeps requests from the earlier case, so the wait below is for one more than
        // this count.
        const std::size_t before = m_server->Requests().size();
        auto request = std::make_unique<HttpRequest>(4);
        // Far longer than the 60 seconds allowed below, so the request's own time limit cannot be
        // what ends the transfer.
        request->m_timeoutSeconds = 600;
        const auto start = std::chrono::steady_clock::now();
        request->Get(m_server->Url(path));
        // Waits until the server has the request, so the transfer is under way when the object is
        // destroyed. Without this the destructor might run before the worker had started.
        ASSERT_EQ(m_server->WaitForRequests(before + 1, 10s).size(), before + 1);
        // The transfer is aborted, not waited out; ASan sees any write by the
        // worker into the freed request.
        request.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
    }
}

// The cap is inclusive: 100 bytes pass and 101 fail. It is tested both where the length is
// announced in a header and where it becomes known only as chunks arrive.
TEST_F(HttpRequestTest, BodyPastTheCapIsRefused) {
    struct Case {
        const char* name;
        std::size_t bytes;
        bool chunked;  // no length announced: the cap is met while receiving
        HttpRequest::State state;
        int curlCode;
    };
    const Case cases[] = {
        {"announced at the cap", 100, false, HttpRequest::Done, CURLE_OK},
        {"announced one past", 101, false, HttpRequest::Failed, CURLE_WRITE_ERROR},
        {"received at the cap", 100, true, HttpRequest::Done, CURLE_OK},
        {"received one past", 101, true, HttpRequest::Failed, CURLE_WRITE_ERROR},
        {"received far past", 5000, true, HttpRequest::Failed, CURLE_WRITE_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRoute route = HttpRoute::Text(std::string(c.bytes, 'b'), "image/png");
        route.chunked = c.chunked;
        // Chunked bodies come 30 bytes at a time, so the total stands at 90 before the last piece
        // brings it to 100, which is accepted, or to 101, which is refused.
        route.trickleBytes = c.chunked ? 30 : 0;
        m_server->SetRoute("/big", route);
        HttpRequest request;
        request.m_maxBodyBytes = 100;
        request.Get(m_server->Url("/big"));
        ASSERT_TRUE(WaitFinished(request));
        EXPECT_EQ(request.CurrentState(), c.state);
        EXPECT_EQ(request.m_curlCode, c.curlCode);
        // libcurl gives the same write error whenever a callback refuses data, and a refused
        // redirect ends with it too. This flag is what names the size as the cause.
        EXPECT_EQ(request.m_tooLarge, c.state == HttpRequest::Failed);
        // Holds for the refused bodies as well, so even 5000 incoming bytes never leave more than
        // the cap in memory.
        EXPECT_LE(request.m_body.size(), 100u);
        // An announced length is refused before any of the body.
        if (!c.chunked && c.state == HttpRequest::Failed) {
            EXPECT_TRUE(request.m_body.empty());
        }
    }
}

TEST_F(HttpRequestTest, RedirectCheckSeesEveryHopAndMayRefuseOne) {
    m_server->SetRoute("/hop1", HttpRoute::Redirect("/hop2"));
    // This hop has an absolute target and the first a relative one, so both forms reach the check.
    m_server->SetRoute("/hop2", HttpRoute::Redirect(m_server->Url("/typed"), 307));
    struct Case {
        const char* name;
        std::string refused;  // target the check refuses; empty = none
        HttpRequest::State state;
        std::vector<std::string> served;
    };
    const Case cases[] = {
        {"all hops pass", "", HttpRequest::Done, {"/hop1", "/hop2", "/typed"}},
        {"relative first hop refused", m_server->Url("/hop2"), HttpRequest::Failed, {"/hop1"}},
        {"last hop refused", m_server->Url("/typed"), HttpRequest::Failed, {"/hop1", "/hop2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = m_server->Requests().size();
        // Declared before the request, so it is destroyed after it and the callback, which holds a
        // reference to it, cannot outlive it. It is read only after WaitFinished, when the check
        // has no more calls to make.
        std::vector<std::string> seen;
        HttpRequest request;
        request.m_redirectCheck = [&](const std::string& target) {
            seen.push_back(target);
            return target != c.refused;
        };
        request.Get(m_server->Url("/hop1"));
        ASSERT_TRUE(WaitFinished(request));
        EXPECT_EQ(request.CurrentState(), c.state);
        EXPECT_EQ(request.m_redirectRefused, c.state == HttpRequest::Failed);
        if (c.state == HttpRequest::Done) {
            EXPECT_EQ(BodyText(request), "hello");
            // The check is given full addresses, also for the hop that was sent as the bare path
            // "/hop2". The starting address is not among them, since it is no redirect.
            EXPECT_EQ(seen,
                      (std::vector<std::string>{m_server->Url("/hop2"), m_server->Url("/typed")}));
        } else {
            EXPECT_EQ(request.m_curlCode, CURLE_WRITE_ERROR);
            EXPECT_EQ(request.m_errorText, "Error");
            // The refused target is the last one seen: the chain ends there and no later hop is
            // offered.
            EXPECT_EQ(seen.back(), c.refused);
        }
        // The server's own record shows that a refused target was not fetched: refusing "/hop2"
        // leaves only "/hop1", and refusing "/typed" leaves the two hops before it.
        const auto requests = m_server->Requests();
        ASSERT_EQ(requests.size() - before, c.served.size());
        for (std::size_t i = 0; i < c.served.size(); ++i) {
            EXPECT_EQ(requests[before + i].path, c.served[i]);
        }
    }
}

TEST(HttpRequestPool, RequestRefusedByAStoppingPoolFailsAtOnce) {
    // The pool is shut down before the request is made, so the work cannot be accepted.
    TPSingleton::Instance().Shutdown();
    {
        // Kept in an inner scope so that its destructor runs while the stopped pool still exists.
        HttpRequest request;
        request.Get("http://127.0.0.1:9/");
        // Checked with no wait, because the request must already have failed when Get returns; no
        // worker will ever finish it.
        EXPECT_EQ(request.CurrentState(), HttpRequest::Failed);
        EXPECT_EQ(request.m_httpCode, 0);
        EXPECT_EQ(request.m_curlCode, 0);
    }  // and its destructor returns
    // Removes the stopped pool. If it stayed, a later test in this process would have its requests
    // refused as well.
    TPSingleton::Destroy();
}

TEST_F(HttpRequestTest, FiftyConcurrentRequests) {
    constexpr int Count = 50;
    for (int i = 0; i < Count; ++i) {
        m_server->SetRoute("/item" + std::to_string(i),
                           HttpRoute::Text("item " + std::to_string(i)));
    }
    // Held through pointers, so that a growing vector moves only the pointers and not a request
    // whose transfer is already running.
    std::vector<std::unique_ptr<HttpRequest>> requests;
    for (int i = 0; i < Count; ++i) {
        requests.push_back(std::make_unique<HttpRequest>(1));
        requests.back()->Get(m_server->Url("/item" + std::to_string(i)));
    }
    for (int i = 0; i < Count; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(WaitFinished(*requests[i]));
        EXPECT_EQ(requests[i]->CurrentState(), HttpRequest::Done);
        // Each route has its own text, so an answer delivered to the wrong request would be
        // noticed. The closing zero comes from the 1 given to the constructor.
        EXPECT_EQ(BodyText(*requests[i]), "item " + std::to_string(i) + std::string(1, '\0'));
    }
    // Exactly one request for each item, so none was dropped or sent twice.
    EXPECT_EQ(m_server->Requests().size(), static_cast<std::size_t>(Count));
}

}  // namespace
}  // namespace mrth::tarnwick
