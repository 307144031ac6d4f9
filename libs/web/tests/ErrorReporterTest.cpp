/*
 * Checks the error reporter against a local HTTP server that records the requests it gets. A
 * report goes out only once SetBaseUrl has supplied an address, so the tests that send start a
 * server first, pass its address to a reporter and then read the recorded requests back. The text
 * of a report travels in the query's e argument, which ErrorArgument cuts out of the recorded
 * target. The fatal error runs in a forked child because it ends the process, and the last test
 * reports from several threads while another one rewrites the reporter's settings.
 */
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "HttpTestUtil.h"
#include "core/Report.h"
#include "testsupport/ForkedProcess.h"
#include "web/ErrorReporter.h"
#include "web/ReportClientError.h"
#include "web/UrlEncode.h"

namespace mrth {
namespace {

using mrth::test::HttpRoute;
using tarnwick::webtest::StartServer;

// The query's "e=" argument of a recorded report.
std::string ErrorArgument(const std::string& target) {
    const std::size_t at = target.find("&e=");
    return at == std::string::npos ? std::string("<none>") : target.substr(at + 3);
}

TEST(ErrorReporter, BaseAddressFromTheConfigurationAddress) {
    struct Case {
        const char* address;
        const char* base;
    };
    // The expected bases differ by the last path segment: client_config.ws and a.ws are dropped,
    // the first with its query, while errors is kept as a folder and gains a slash unless it has
    // one.
    const Case cases[] = {
        {"https://host/path/client_config.ws?m=0", "https://host/path/"},
        {"https://host/errors", "https://host/errors/"},
        {"https://host/errors/", "https://host/errors/"},
        {"https://host.test:8443/a.ws", "https://host.test:8443/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        ErrorReporter reporter;
        reporter.SetBaseUrl(c.address);
        EXPECT_EQ(reporter.BaseUrl(), c.base);
        reporter.SetBaseUrl("");  // changes nothing
        EXPECT_EQ(reporter.BaseUrl(), c.base);
    }
    // Setting a base installs the process's fatal hook.
    EXPECT_EQ(CurrentFatalErrorHook(), &ErrorReporter::OnFatalError);
}

TEST(ErrorReporter, EncodesTextAsCodePageBytes) {
    struct Case {
        std::string text;
        std::string encoded;
    };
    // Each character becomes one code page byte before it is escaped, so the three UTF-8 bytes of
    // the euro sign end as the single %80. What has no code page byte becomes a question mark,
    // itself escaped as %3F. A sequence cut off at the end of the text gives one %3F in all, not
    // one for each leftover byte.
    const Case cases[] = {
        {"a b/c", "a+b%2Fc"},
        {"AZaz09*-._", "AZaz09*-._"},
        {"\xE2\x82\xAC", "%80"},  // euro sign
        {"\xE4\xB8\xAD", "%3F"},  // U+4E2D, not in the code page
        {"\xC3\xA9", "%E9"},      // e acute
        {"|@", "%7C%40"},
        {"ok\xE2\x82", "ok%3F"},  // three-byte sequence cut off
        {"ok\xC3", "ok%3F"},      // two-byte sequence cut off
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(urlEncode(c.text), c.encoded);
    }
}

TEST(ErrorReporter, SendsNothingBeforeABaseIsSet) {
    const auto server = StartServer();
    ASSERT_NE(server, nullptr);
    ErrorReporter reporter;
    // This report must be dropped, not kept for later: the count of one request further down would
    // be two if it were sent once a base is known.
    reporter.Report("boom", {});
    EXPECT_TRUE(reporter.BuildReportUrl("boom", {}).empty());
    EXPECT_TRUE(server->Requests().empty());

    reporter.SetBaseUrl(server->Url("/path/client_config.ws?m=0"));
    reporter.SetUserText("J\xC3\xA9 Doe");
    reporter.SetClientType(4);
    reporter.Report("boom", {});
    // Nothing waits here, so the test relies on Report returning only after the server has
    // recorded the request.
    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    // The whole target is compared, which fixes the order of the arguments as well as their
    // values. The file name of the configuration address has given way to clienterror.ws, and the
    // user text went through the code page encoding, so its two-byte e acute is %E9 and its space
    // a plus.
    EXPECT_EQ(requests[0].target,
              "/path/clienterror.ws?cv=212&cs=1&u=J%E9+Doe&v1=Morvith&v2=1.0&ct=4&e=boom");
}

TEST(ReportClientError, SendsOnlyWhileEnabledWithABase) {
    const auto server = StartServer();
    ASSERT_NE(server, nullptr);
    ErrorReporter reporter;
    // Enabled but without a base address: nothing.
    ReportClientError(reporter, "no base");
    // The base is set before the disabled call, so the false flag alone is what holds that report
    // back.
    reporter.SetBaseUrl(server->Url("/errors/"));
    // Disabled (the process's reporter torn down): nothing.
    ReportClientError(reporter, false, "disabled");
    EXPECT_TRUE(server->Requests().empty());
    ReportClientError(reporter, "sent");
    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(ErrorArgument(requests[0].target), "sent");
}

// An address inside the test program itself, so a frame made from it must be named after this
// executable rather than a library.
void* const ThisModuleAddress = reinterpret_cast<void*>(&ErrorArgument);

// This test program's file name, as a frame in it is named.
std::string ProgramName() {
    // Reads the link to the running executable, so the expected frame name still fits when the
    // binary is renamed. It needs the Linux /proc file system.
    return std::filesystem::read_symlink("/proc/self/exe").filename().string();
}

TEST(ErrorReporter, StackFramesThenTheText) {
    const auto server = StartServer();
    ASSERT_NE(server, nullptr);
    ErrorReporter reporter;
    reporter.SetBaseUrl(server->Url("/errors"));
    // The first frame lies in libcurl and the second in this program. The expected text holds only
    // while libcurl is linked as a shared library; linked in statically, its functions would
    // belong to the program's own module.
    void* const frames[] = {reinterpret_cast<void*>(&curl_easy_init), ThisModuleAddress};
    const std::string program = ProgramName();
    EXPECT_EQ(ErrorReporter::FormatCallStack(frames), "libcurl.so.4@0 " + program + "@0");
    // Address 16 lies in no loaded module, which gives the question mark in place of a file name.
    void* const unknown[] = {reinterpret_cast<void*>(std::uintptr_t{16})};
    EXPECT_EQ(ErrorReporter::FormatCallStack(unknown), "?@0");

    reporter.Report("boom", frames);
    // Without a text the separator goes too: the first report ends in "@0 | boom", encoded as
    // %400+%7C+boom, and this one ends right after the last frame.
    reporter.Report(nullptr, frames);
    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/errors/clienterror.ws");
    EXPECT_EQ(ErrorArgument(requests[0].target), "libcurl.so.4%400+" + program + "%400+%7C+boom");
    EXPECT_EQ(ErrorArgument(requests[1].target), "libcurl.so.4%400+" + program + "%400");
}

TEST(ErrorReporter, FatalErrorSendsOneReportFromTheFailingThread) {
    const auto server = StartServer();
    ASSERT_NE(server, nullptr);
    const std::string base = server->Url("/fatal/");
    // The server stays in the parent and receives the report over the socket, so the request
    // outlives the child. Setting the base inside the child also leaves the parent's shared
    // reporter untouched.
    mrth::test::ForkedProcess child([&](mrth::test::ForkedProcess::Channel&) {
        ErrorReporter::Instance().SetBaseUrl(base);
        ErrorReporter::Instance().SetBaseUrl(base);  // the hook stays installed once
        FatalError(__FILE__, __LINE__, "fatal %d", 7);
        return 0;
    });
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.Wait(), -1);  // ended by the abort
    // The child has ended by now, so no second report can still be on its way and the count is
    // final.
    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/fatal/clienterror.ws");
    const std::string error = ErrorArgument(requests[0].target);
    // The captured stack, then the message.
    EXPECT_NE(error.find("%400"), std::string::npos) << error;
    // "fatal %d" with 7 becomes "fatal 7", and the separator before it is encoded as +%7C+. Only a
    // part is searched for because the stack in front differs between builds.
    EXPECT_NE(error.find("+%7C+fatal+7"), std::string::npos) << error;
}

TEST(ErrorReporter, ThreadsReportWhileTheBaseChanges) {
    const auto server = StartServer();
    ASSERT_NE(server, nullptr);
    ErrorReporter reporter;
    reporter.SetBaseUrl(server->Url("/a/"));
    constexpr int Threads = 4;
    constexpr int ReportsEach = 5;
    std::atomic<bool> stop{false};
    // Keeps changing all three settings until told to stop, so they can change at any point of a
    // report being built.
    std::thread writer([&] {
        for (int i = 0; !stop.load(); ++i) {
            reporter.SetBaseUrl(server->Url(i % 2 == 0 ? "/b/" : "/a/"));
            reporter.SetUserText(i % 2 == 0 ? "first name" : "second");
            reporter.SetClientType(i);
        }
    });
    std::vector<std::thread> reporters;
    for (int t = 0; t < Threads; ++t) {
        reporters.emplace_back([&] {
            for (int i = 0; i < ReportsEach; ++i) reporter.Report("concurrent", {});
        });
    }
    // The reporting threads are joined while the writer still runs, so that each report meets a
    // changing base. The stop flag has to be set before the writer is joined, or that join would
    // never return.
    for (std::thread& thread : reporters) thread.join();
    stop.store(true);
    writer.join();
    const auto requests = server->Requests();
    // Four threads with five reports each make 20 requests; a smaller number would mean that a
    // report was lost.
    ASSERT_EQ(requests.size(), static_cast<std::size_t>(Threads * ReportsEach));
    for (const auto& request : requests) {
        SCOPED_TRACE(request.target);
        // Either base is right, since a report may start before or after a change. A mixture of
        // the two would show up as some other path.
        EXPECT_TRUE(request.path == "/a/clienterror.ws" || request.path == "/b/clienterror.ws");
        EXPECT_EQ(ErrorArgument(request.target), "concurrent");
    }
}

}  // namespace
}  // namespace mrth
