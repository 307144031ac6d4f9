/*
 * Drives the configuration loader against a local test server, once over TLS, and compares the
 * tables it fills. A loader is polled until it reports that it has finished; then the default
 * section, the later sections and the languages are checked. Built-in messages are present whether
 * or not the download works, so expected message tables start from them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "HttpTestUtil.h"
#include "httpserver/TestCertificateAuthority.h"
#include "testsupport/TempDir.h"
#include "web/HttpTestSettings.h"
#include "web/WebConfigLoader.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::HttpRoute;
using webtest::StartServer;
using Table = std::map<std::string, std::string>;

// Copies into an ordered map, so that tables compare with the expected ones and a failure prints
// its keys in a steady order.
Table SortedTable(const std::unordered_map<std::string, std::string>& map) {
    return Table(map.begin(), map.end());
}

// Polls once per "tick" until the loader finishes; the number of polls, or 0
// when it never finished.
int PollUntilDone(WebConfigLoader& loader) {
    // At 2 ms a poll the limit comes to about 30 seconds, after which a stuck download fails the
    // test instead of hanging it.
    for (int polls = 1; polls < 15000; ++polls) {
        if (loader.poll()) return polls;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
}

// Takes the built-in messages from a loader of its own and lays the given ones over them, so a
// document's "quit" replaces the built-in text while "lang1" is added.
Table BuiltInMessagesWith(const Table& more) {
    WebConfigLoader builtIns("");
    builtIns.setDefaultMessages();
    Table messages = SortedTable(builtIns.defaultSection().m_messages);
    for (const auto& [name, text] : more) messages[name] = text;
    return messages;
}

// The doubled backslash puts a backslash and an n into the document, which the loader must turn
// into a line end. The second codebase stands under a header and must not replace the first.
const char* const Document =
    "# client configuration\r\n"
    "codebase=http://game.test/\r\n"
    "param=17=http://worlds.test/list\r\n"
    "msg=Quit=Leave\\ngame\r\n"
    "msg=lang1=Deutsch\r\n"
    "[other]\r\n"
    "codebase=ignored\r\n";

void ExpectDocumentTables(const WebConfigLoader& loader) {
    const WebConfigSection& section = loader.defaultSection();
    EXPECT_EQ(SortedTable(section.m_settings), (Table{{"codebase", "http://game.test/"}}));
    EXPECT_EQ(SortedTable(section.m_params), (Table{{"17", "http://worlds.test/list"}}));
    EXPECT_EQ(SortedTable(section.m_messages),
              BuiltInMessagesWith({{"quit", "Leave\ngame"}, {"lang1", "Deutsch"}}));
    // The lang1 line counts twice: as an ordinary message and as language number 1.
    EXPECT_EQ(loader.languages(), (std::vector<WebConfigLoader::Language>{{1, "Deutsch"}}));
    ASSERT_EQ(loader.sections().size(), 1u);
    EXPECT_EQ(loader.sections()[0].m_settings.at("codebase"), "ignored");
}

TEST(WebConfigLoader, EmptyAddressFinishesAtTheFirstPoll) {
    WebConfigLoader loader("");
    EXPECT_TRUE(loader.poll());
    EXPECT_EQ(SortedTable(loader.defaultSection().m_messages), BuiltInMessagesWith({}));
    EXPECT_TRUE(loader.defaultSection().m_settings.empty());
}

TEST(WebConfigLoader, FailedDownloadLeavesOnlyTheBuiltInMessages) {
    const auto server = StartServer();
    ASSERT_NE(server, nullptr);
    // The error answer carries a body that would parse, so a loader that overlooked the status
    // would be caught by a codebase setting.
    server->SetRoute("/client_config.ws", HttpRoute::Status(404, "codebase=http://wrong/\n"));
    WebConfigLoader loader(server->Url("/client_config.ws"));
    EXPECT_FALSE(loader.poll());  // the first poll only starts the download
    ASSERT_GT(PollUntilDone(loader), 0);
    EXPECT_EQ(SortedTable(loader.defaultSection().m_messages), BuiltInMessagesWith({}));
    EXPECT_TRUE(loader.defaultSection().m_settings.empty());
    // One request in all: a failed download is not tried again.
    EXPECT_EQ(server->Requests().size(), 1u);
}

TEST(WebConfigLoader, DownloadFillsTheTables) {
    const auto server = StartServer();
    ASSERT_NE(server, nullptr);
    server->SetRoute("/client_config.ws", HttpRoute::Text(Document));
    WebConfigLoader loader(server->Url("/client_config.ws"));
    ASSERT_GT(PollUntilDone(loader), 0);
    ExpectDocumentTables(loader);
}

TEST(WebConfigLoader, PollAfterFinishingDownloadsAgainKeepingEarlierKeys) {
    const auto server = StartServer();
    ASSERT_NE(server, nullptr);
    server->SetRoute("/client_config.ws", HttpRoute::Text("a=1\nb=1\nparam=1=x\n"));
    WebConfigLoader loader(server->Url("/client_config.ws"));
    ASSERT_GT(PollUntilDone(loader), 0);
    // The route changes between two complete downloads, so the second one sees just the new text.
    server->SetRoute("/client_config.ws", HttpRoute::Text("b=2\nc=3\n"));
    ASSERT_GT(PollUntilDone(loader), 0);
    // The second document is merged into the first: a stays, b goes from 1 to 2 and c is new. The
    // param is kept although the second document has none.
    EXPECT_EQ(SortedTable(loader.defaultSection().m_settings),
              (Table{{"a", "1"}, {"b", "2"}, {"c", "3"}}));
    EXPECT_EQ(SortedTable(loader.defaultSection().m_params), (Table{{"1", "x"}}));
    EXPECT_EQ(server->Requests().size(), 2u);
}

TEST(WebConfigLoader, FetchesOverHttpsUnderATestHostName) {
    constexpr const char* Host = "www.mrth.test";
    std::string error;
    const auto authority = mrth::test::TestCertificateAuthority::Create("mrth config CA", error);
    ASSERT_NE(authority, nullptr) << error;
    mrth::test::TempDir folder;
    ASSERT_TRUE(authority->WriteCertificate(folder / "ca.pem", error)) << error;
    mrth::test::HttpTestServer::Options options;
    options.tls.emplace();
    // The certificate is issued for the host name, so the client has to connect under that name
    // and not under the server's numeric address.
    ASSERT_TRUE(authority->Issue({Host}, *options.tls, error)) << error;
    const auto server = StartServer(options);
    ASSERT_NE(server, nullptr);
    server->SetRoute("/client_config.ws", HttpRoute::Text(Document));

    HttpTestSettings settings;
    settings.extraCaFile = folder / "ca.pem";
    // Leads the made-up name to the local server, so no name lookup outside the test is needed.
    settings.loopbackHosts.push_back({Host, server->Port()});
    // Has to be in place before the loader starts its download and to stay until polling ends,
    // since the settings are what make the test's authority and host name known.
    const ScopedHttpTestSettings scoped(settings);
    WebConfigLoader loader(server->UrlFor(Host, "/client_config.ws"));
    ASSERT_GT(PollUntilDone(loader), 0);
    ExpectDocumentTables(loader);
    ASSERT_EQ(server->Requests().size(), 1u);
    EXPECT_TRUE(server->Requests()[0].tls);
    // The port belongs in the header because the server does not listen on the standard one for
    // HTTPS.
    EXPECT_EQ(server->Requests()[0].Header("Host"),
              std::string(Host) + ":" + std::to_string(server->Port()));
}

}  // namespace
}  // namespace mrth::tarnwick
