// The start configuration beyond the web parameters' own tests: the game
// table, the sign-in settings handed to the platform services, the terms
// version, and what the end of state 0 does when the data folders or the
// report address are missing.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "StateTestSupport.h"
#include "platform/AppContext.h"
#include "platform/CrashLogListener.h"
#include "platform/FileLocations.h"
#include "platform/PlatformServices.h"
#include "testsupport/CapturedLog.h"
#include "web/ClientPreferences.h"

namespace mrth::tarnwick {
namespace {

using worldtest::StartList;

class ClientConfig : public worldtest::StateTest {
protected:
    // The parameters as a downloaded document would leave them.
    bool read(std::initializer_list<std::pair<std::int32_t, const char*>> params) {
        for (const auto& [id, value] : params) client.setWebParam(id, value);
        return client.readConfigParams();
    }
};

TEST_F(ClientConfig, GameParameterStaysInsideTheGameTable) {
    struct Case {
        const char* value;
        std::int32_t game;
        std::int32_t otherGame;
    };
    const Case cases[] = {
        {"9", Client::OwnGame, 0},  // outside the table: the client's own game
        {"-1", Client::OwnGame, 0},          {"2", 2, -1}, {"0", 0, -1}, {"5", Client::OwnGame, 0},
        {"99999999999", Client::OwnGame, 0},
    };
    EXPECT_EQ(client.gameIndex(), Client::OwnGame);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(read({{10, c.value}}));
        EXPECT_EQ(client.gameIndex(), c.game);
        EXPECT_EQ(client.otherGameFlag(), c.otherGame);
    }
}

TEST_F(ClientConfig, RevisionMembersAndBuildTexts) {
    EXPECT_EQ(client.buildBranch(), "unknown");
    EXPECT_EQ(client.clientVersionText(), "unknown");
    EXPECT_EQ(client.contentFolder(), "unknown");
    ASSERT_TRUE(read({{25, "213.4"}, {3, "TRUE"}, {23, "main"}}));
    EXPECT_EQ(client.clientVersionMajor(), 213);
    EXPECT_EQ(client.clientVersionMinor(), 4);
    EXPECT_FALSE(client.members());  // only "true" exactly
    EXPECT_EQ(client.buildInfo().branch, "main");
    EXPECT_EQ(client.buildInfo().commitHash, "unknown");
    EXPECT_EQ(client.buildInfo().serverVersion, "213.4");
}

TEST_F(ClientConfig, SignInSettingsReachThePlatformServices) {
    ASSERT_TRUE(read({{11, "first"}, {20, "platform first"}, {28, "second"}, {2, "third"}}));
    client.applyConfig();
    const PlatformServices* services = client.getAppContext()->getPlatformServices();
    ASSERT_NE(services, nullptr);
    // No platform bridge: the first setting, not its platform variant.
    EXPECT_EQ(client.getClientKindCode(), 0);
    EXPECT_EQ(services->signInServiceAddress(), "first");
    EXPECT_EQ(services->secondServiceText(), "second");
    EXPECT_EQ(services->membershipStoreAddress(), "third");
    EXPECT_EQ(services->accountCreationAddress(), client.buildWebsiteUrl("secure", true));
    EXPECT_EQ(client.loadingStage(), 0);
    EXPECT_EQ(client.gamePorts(), (std::array<std::int64_t, 2>{40001, 50001}));
}

TEST_F(ClientConfig, TermsVersion) {
    (void)client.clientPreferences()->termsAndPrivacy().set(3, Notify::No);
    client.setWebParam(21, "5");
    // Reading the document notes the change but accepts nothing: the
    // preference keeps what the player last accepted.
    ASSERT_TRUE(client.readConfigParams());
    EXPECT_EQ(client.termsVersionRequired(), 5);
    EXPECT_TRUE(client.termsChanged());
    EXPECT_EQ(client.clientPreferences()->termsAndPrivacy().value(), 3);
    EXPECT_FALSE(client.isConfigValueAcknowledged());
    (void)client.clientPreferences()->termsAndPrivacy().set(4, Notify::No);
    EXPECT_FALSE(client.isConfigValueAcknowledged());
    client.acknowledgeConfigValue();
    EXPECT_TRUE(client.isConfigValueAcknowledged());
    EXPECT_EQ(client.clientPreferences()->termsAndPrivacy().value(), 5);
}

TEST_F(ClientConfig, WorldIdIsRemembered) {
    client.setWorldId(301);
    EXPECT_EQ(client.worldId(), 301);
    EXPECT_EQ(client.clientPreferences()->lastWorldId().value(), 301);
}

TEST_F(ClientConfig, CrashReportWaitsWithoutAReportAddress) {
    const FilePath pending =
        FilePath::Combine(GetProductDataFolder(), CrashLogListener::PendingReportFileName);
    std::ofstream(pending.CStr()) << "a report";
    ASSERT_TRUE(pending.Exists());
    client.applyConfig();
    EXPECT_FALSE(client.crashReportSending());
    EXPECT_TRUE(pending.Exists());
    (void)std::remove(pending.CStr());
}

// A cache folder that cannot be made (here a file in its place; a
// read-only data folder alike) no longer ends the process: the client says
// where and why, and runs with a cache that keeps nothing on disk.
TEST_F(ClientConfig, ACacheFolderThatCannotBeMadeRunsWithoutADiskCache) {
    ASSERT_TRUE(client.parseStartupArguments(StartList({"1", "local"})));
    FileError error;
    ASSERT_TRUE(GetProductDataFolder().CreateDirectories(error));
    const FilePath inTheWay = FilePath::Combine(GetProductDataFolder(), "data");
    std::ofstream(inTheWay.CStr()) << "in the way";
    const auto log = test::CapturedLog::Attach();
    client.applyConfig();
    test::CapturedLog::Detach(log);
    ASSERT_NE(client.dornClient(), nullptr);
    EXPECT_EQ(log->Count("the disk cache cannot be kept in " + std::string(inTheWay.View()) +
                         " (Not a directory)"),
              1u);
    EXPECT_EQ(client.loadingStage(), 0);
    (void)std::remove(inTheWay.CStr());
}

// Without a network side the cache cannot start even without its folder:
// nothing could ever load, and the process ends as its start-up failures do.
TEST(ClientConfigDeathTest, ACacheThatCannotStartAtAllEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ErrorReporter reporter;
            Client client(reporter);
            client.setCacheNetworkFactory({});
            if (!client.parseStartupArguments(StartList({"1", "local"}))) std::_Exit(1);
            client.applyConfig();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(Client::DataFolderFailureExitCode), "");
}

}  // namespace
}  // namespace mrth::tarnwick
