#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "localworld/DeploymentSettingsWriter.h"
#include "platform/SteamSettings.h"
#include "tarnwick/morvith3/cache/DornNetSettings.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TempDir.h"
#include "vethraclient/deployment/DeploymentSettings.h"
#include "vethraclient/deployment/DeploymentSettingsFile.h"
#include "vethraclient/deployment/DeploymentStart.h"

namespace mrth {
namespace {

void WriteText(const std::string& path, const std::string& text, mode_t mode = 0600) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

DeploymentSettings PartialExpected() {
    DeploymentSettings settings;
    settings.webService.liveGamePorts = {1, 65535};
    settings.gameService.cacheHosts = {"cache.test:4100", "127.0.0.1"};
    settings.steam.present = false;
    return settings;
}

// The smallest limits and a login exponent just below its modulus.
DeploymentSettings EdgeExpected(const std::string& modulus) {
    DeploymentSettings settings;
    settings.gameService.loginTimeoutMilliseconds = 1;
    settings.gameService.sessionSilenceMilliseconds = 1;
    settings.gameService.loginKeyExponent = modulus.substr(0, modulus.size() - 1) + "0";
    settings.gameService.loginKeyModulus = modulus;
    settings.signIn.webTimeoutSeconds = 1;
    return settings;
}

TEST(DeploymentSettingsFile, ReadsOrRefusesFiles) {
    test::TempDir dir;
    const std::string full = test::EncodeDeploymentSettings(test::FullDeploymentSettings());
    std::string oversized = "{}";
    oversized.resize(MaxDeploymentSettingsBytes + 1, ' ');
    std::string largest = "{}";
    largest.resize(MaxDeploymentSettingsBytes, ' ');
    // Large enough for the login block: 512 bits.
    const std::string oddModulus = "c" + std::string(126, '0') + "1";
    const std::string evenModulus = "c" + std::string(126, '0') + "e";
    // Large enough for the master index: 516 bits.
    const std::string masterModulus = "c" + std::string(128, '0') + "1";
    const auto loginKey = [](const std::string& exponent, const std::string& modulus) {
        return R"({"gameService": {"loginKeyExponent": ")" + exponent +
               R"(", "loginKeyModulus": ")" + modulus + R"("}})";
    };

    struct Case {
        const char* name;
        std::string text;
        mode_t mode;
        std::string error;  // after "deployment settings <file>: "; empty: read
        DeploymentSettings expected;
        bool errorIsPrefix = false;  // the JSON reader's own words follow
    };
    const Case cases[] = {
        {"full", full, 0600, "", test::FullDeploymentSettings()},
        {"partial",
         R"({"webService": {"liveGamePorts": [1, 65535]},
             "gameService": {"cacheHosts": ["cache.test:4100", "127.0.0.1"]},
             "steam": {"present": false}})",
         0400, "", PartialExpected()},
        {"empty object", "{}", 0644, "", {}},
        {"largest allowed", largest, 0600, "", {}},
        {"smallest limits, exponent below the modulus",
         R"({"gameService": {"loginTimeoutMilliseconds": 1, "sessionSilenceMilliseconds": 1,
             "loginKeyExponent": ")" + oddModulus.substr(0, oddModulus.size() - 1) +
             R"(0", "loginKeyModulus": ")" + oddModulus + R"("},
             "signIn": {"webTimeoutSeconds": 1}})",
         0600, "", EdgeExpected(oddModulus)},
        {"unknown key",
         R"({"webService": {"gamePorts": [1, 2]}})",
         0600,
         "webService.gamePorts: unknown key",
         {}},
        {"unknown section", R"({"web": {}})", 0600, "web: unknown key", {}},
        {"control characters in a key", "{\"steam\": {\"\\u001b[2Jx\": 1}}", 0600,
         "steam.?[2Jx: unknown key", {}},
        {"section not an object", R"({"steam": []})", 0600, "steam: must be an object", {}},
        {"wrong type",
         R"({"steam": {"present": "yes"}})",
         0600,
         "steam.present: must be true or false",
         {}},
        {"number as text",
         R"({"gameService": {"clientRevision": "212"}})",
         0600,
         "gameService.clientRevision: must be a whole number",
         {}},
        {"fraction",
         R"({"webService": {"reportRevision": 212.5}})",
         0600,
         "webService.reportRevision: must be a whole number",
         {}},
        {"revision too large",
         R"({"gameService": {"clientRevision": 4294967296}})",
         0600,
         "gameService.clientRevision: 4294967296 is outside 0..4294967295",
         {}},
        {"revision past 64 bits",
         R"({"gameService": {"clientRevision": 18446744073709551616}})",
         0600,
         "gameService.clientRevision: is out of range: 0..4294967295",
         {}},
        {"user past 64 bits",
         R"({"steam": {"userId": 36893488147419103232}})",
         0600,
         "steam.userId: is out of range: 0..18446744073709551615",
         {}},
        {"negative user", R"({"steam": {"userId": -1}})", 0600, "steam.userId: -1 is below 0", {}},
        {"bad port",
         R"({"webService": {"gamePortBases": [40000, 70000]}})",
         0600,
         "webService.gamePortBases[1]: port 70000 is outside 1..65535",
         {}},
        {"port 0",
         R"({"webService": {"configHttpPortBase": 0}})",
         0600,
         "webService.configHttpPortBase: port 0 is outside 1..65535",
         {}},
        {"one port",
         R"({"webService": {"liveGamePorts": [43610]}})",
         0600,
         "webService.liveGamePorts: must be an array of 2 ports",
         {}},
        {"bad host port",
         R"({"gameService": {"cacheHosts": ["cache.test:99999"]}})",
         0600,
         "gameService.cacheHosts[0]: port 99999 is outside 1..65535",
         {}},
        {"bad host",
         R"({"gameService": {"cacheHosts": ["cache test"]}})",
         0600,
         "gameService.cacheHosts[0]: is not a host name with an optional :port",
         {}},
        {"empty maker domain",
         R"({"webService": {"makerDomains": ["maker.test", ""]}})",
         0600,
         "webService.makerDomains[1]: is not a host name",
         {}},
        {"not a web address",
         R"({"webService": {"defaultConfigUrl": "file:///etc/passwd"}})",
         0600,
         "webService.defaultConfigUrl: must be an http:// or https:// address",
         {}},
        {"title page not on the web",
         R"({"gameService": {"titlePageAddresses": ["https://a.test/", "https://b.test/",
             "https://c.test/", "ftp://pages.test/", "https://e.test/", "https://f.test/"]}})",
         0600,
         "gameService.titlePageAddresses[3]: must be an http:// or https:// address",
         {}},
        {"five title pages",
         R"({"gameService": {"titlePageAddresses": ["https://a.test/", "https://b.test/",
             "https://c.test/", "https://d.test/", "https://e.test/"]}})",
         0600,
         "gameService.titlePageAddresses: must be an array of 6 strings",
         {}},
        {"sign-in service not on the web",
         R"({"signIn": {"webServiceBase": "file:///srv/"}})",
         0600,
         "signIn.webServiceBase: must be an http:// or https:// address",
         {}},
        {"control character in a sign-in text",
         R"({"signIn": {"webTokenPath": "oauth\u0001token"}})",
         0600,
         "signIn.webTokenPath: has a control character",
         {}},
        {"unknown sign-in key",
         R"({"signIn": {"clientSecret": "x"}})",
         0600,
         "signIn.clientSecret: unknown key",
         {}},
        {"relative stats file",
         R"({"steam": {"statsFilePath": "stats.txt"}})",
         0600,
         "steam.statsFilePath: must be an absolute path",
         {}},
        {"bad hexadecimal",
         R"({"gameService": {"masterKeyExponent": "10001", "masterKeyModulus": "c0ffeez"}})",
         0600,
         "gameService.masterKeyModulus: is not hexadecimal",
         {}},
        {"prefixed hexadecimal",
         R"({"gameService": {"loginKeyExponent": "0x10001"}})",
         0600,
         "gameService.loginKeyExponent: is not hexadecimal",
         {}},
        {"half a key",
         R"({"gameService": {"loginKeyExponent": "10001"}})",
         0600,
         "gameService.loginKeyModulus: is empty while loginKeyExponent is set",
         {}},
        {"login key of 8 bits",
         R"({"gameService": {"loginKeyExponent": "3", "loginKeyModulus": "bb"}})",
         0600,
         "gameService.loginKeyModulus: 8 bits is too small for the login block's secret part "
         "(at least 512 bits)",
         {}},
        {"login key of 28 bits",
         R"({"gameService": {"loginKeyExponent": "10001", "loginKeyModulus": "0c0ffee1"}})",
         0600,
         "gameService.loginKeyModulus: 28 bits is too small for the login block's secret part "
         "(at least 512 bits)",
         {}},
        {"login exponent of 1", loginKey("0001", oddModulus), 0600,
         "gameService.loginKeyExponent: must be above 1: an exponent of 1 leaves every block "
         "as it is",
         {}},
        {"even login modulus", loginKey("10001", evenModulus), 0600,
         "gameService.loginKeyModulus: is even, which no RSA modulus is", {}},
        {"even master modulus",
         R"({"gameService": {"masterKeyExponent": "3", "masterKeyModulus": "c0ffee"}})", 0600,
         "gameService.masterKeyModulus: is even, which no RSA modulus is", {}},
        {"master key of 8 bits",
         R"({"gameService": {"masterKeyExponent": "10001", "masterKeyModulus": "bb"}})", 0600,
         "gameService.masterKeyModulus: 8 bits is too small for the master index's 65-byte "
         "signature block (at least 513 bits)",
         {}},
        {"master key of 512 bits",
         R"({"gameService": {"masterKeyExponent": "10001", "masterKeyModulus": ")" + oddModulus +
             R"("}})",
         0600,
         "gameService.masterKeyModulus: 512 bits is too small for the master index's 65-byte "
         "signature block (at least 513 bits)",
         {}},
        {"login exponent equal to the modulus", loginKey(oddModulus, oddModulus), 0600,
         "gameService.loginKeyExponent: must be below loginKeyModulus, as every RSA exponent is",
         {}},
        {"login exponent above the modulus", loginKey("1" + oddModulus, oddModulus), 0600,
         "gameService.loginKeyExponent: must be below loginKeyModulus, as every RSA exponent is",
         {}},
        {"master exponent equal to the modulus",
         R"({"gameService": {"masterKeyExponent": ")" + masterModulus +
             R"(", "masterKeyModulus": "00)" + masterModulus + R"("}})",
         0600,
         "gameService.masterKeyExponent: must be below masterKeyModulus, as every RSA exponent "
         "is",
         {}},
        {"login limit of 0",
         R"({"gameService": {"loginTimeoutMilliseconds": 0}})",
         0600,
         "gameService.loginTimeoutMilliseconds: 0 switches the limit off; it must be at least 1",
         {}},
        {"session silence of 0",
         R"({"gameService": {"sessionSilenceMilliseconds": 0}})",
         0600,
         "gameService.sessionSilenceMilliseconds: 0 switches the limit off; it must be at least 1",
         {}},
        {"sign-in limit of 0",
         R"({"signIn": {"socialAuthTimeoutSeconds": 0}})",
         0600,
         "signIn.socialAuthTimeoutSeconds: 0 switches the limit off; it must be at least 1",
         {}},
        {"negative web sign-in limit",
         R"({"signIn": {"webTimeoutSeconds": -1}})",
         0600,
         "signIn.webTimeoutSeconds: -1 switches the limit off; it must be at least 1",
         {}},
        {"zero exponent",
         R"({"gameService": {"masterKeyExponent": "000", "masterKeyModulus": "c0ffee"}})",
         0600,
         "gameService.masterKeyExponent: must not be 0",
         {}},
        {"duplicate member",
         R"({"steam": {"present": true, "present": false}})",
         0600,
         "not valid JSON: * Line 1, Column 29 Duplicate key: 'present'",
         {}},
        {"truncated", full.substr(0, full.size() / 2), 0600, "not valid JSON: * Line ", {}, true},
        {"not an object", "[1, 2]", 0600, "must be one JSON object", {}},
        {"over 1 MiB", oversized, 0600, "is larger than 1 MiB", {}},
        {"world-writable",
         full,
         0666,
         "can be changed by other users (mode 0666); remove their write permission",
         {}},
        {"group-writable",
         full,
         0620,
         "can be changed by other users (mode 0620); remove their write permission",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "settings.json";
        WriteText(path, c.text, c.mode);
        DeploymentSettings settings;
        // Kept when the file is refused.
        if (!c.error.empty()) settings.webService.reportRevision = -7;
        std::string error;
        const bool read = ReadDeploymentSettingsFile(path, settings, error);
        if (c.error.empty()) {
            ASSERT_TRUE(read) << error;
            EXPECT_EQ(settings, c.expected);
            continue;
        }
        EXPECT_FALSE(read);
        const std::string expected = "deployment settings " + path + ": " + c.error;
        if (c.errorIsPrefix) {
            EXPECT_EQ(error.rfind(expected, 0), 0u) << error;
        } else {
            EXPECT_EQ(error, expected);
        }
        EXPECT_EQ(settings.webService.reportRevision, -7);
    }
}

TEST(DeploymentSettingsFile, RefusesWhatIsNotTheUsersOwnFile) {
    test::TempDir dir;
    DeploymentSettings settings;
    std::string error;
    EXPECT_FALSE(ReadDeploymentSettingsFile(dir / "missing.json", settings, error));
    EXPECT_EQ(error, "deployment settings " + dir / "missing.json" +
                         ": cannot be opened: No such file or directory");

    EXPECT_FALSE(ReadDeploymentSettingsFile(dir.Path(), settings, error));
    EXPECT_EQ(error, "deployment settings " + dir.Path() + ": is not a regular file");

    // A FIFO nobody writes to would hang a blocking open.
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(ReadDeploymentSettingsFile(fifo, settings, error));
    EXPECT_EQ(error, "deployment settings " + fifo + ": is not a regular file");

    // Another user's file: root can make one, anyone else finds one.
    std::string foreign = "/etc/passwd";
    if (::geteuid() == 0) {
        foreign = dir / "foreign.json";
        WriteText(foreign, "{}", 0644);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    }
    EXPECT_FALSE(ReadDeploymentSettingsFile(foreign, settings, error));
    EXPECT_EQ(error.rfind("deployment settings " + foreign + ": is owned by another user (", 0), 0u)
        << error;

    // A link to the user's own file is read as that file.
    WriteText(dir / "real.json", R"({"steam": {"present": false}})");
    ASSERT_EQ(::symlink((dir / "real.json").c_str(), (dir / "link.json").c_str()), 0);
    ASSERT_TRUE(ReadDeploymentSettingsFile(dir / "link.json", settings, error)) << error;
    EXPECT_FALSE(settings.steam.present);
}

TEST(DeploymentSettings, DefaultsAreTheBuiltInValues) {
    const DeploymentSettings defaults;
    // What the program used before settings files existed.
    EXPECT_EQ(defaults.webService, tarnwick::WebServiceSettings{});
    EXPECT_EQ(defaults.webService.reportRevision, 212);
    EXPECT_EQ(defaults.webService.liveGamePorts, (std::array<std::int32_t, 2>{43610, 443}));
    EXPECT_EQ(defaults.gameService.clientRevision, tarnwick::DornNetSettings{}.clientRevision);
    EXPECT_TRUE(defaults.gameService.cacheHosts.empty());
    EXPECT_EQ(defaults.gameService.loginTimeoutMilliseconds, 30000u);
    EXPECT_TRUE(defaults.gameService.loginKeyModulus.empty()) << "no built-in key";
    EXPECT_TRUE(defaults.gameService.masterKeyModulus.empty());
    EXPECT_EQ(defaults.steam, os::SteamStandInSettings{});
    EXPECT_TRUE(defaults.steam.present);

    // Applied, they reach the stores the program reads.
    DeploymentSettings changed = test::FullDeploymentSettings();
    ApplyDeploymentSettings(changed);
    EXPECT_EQ(tarnwick::GetWebServiceSettings(), changed.webService);
    EXPECT_EQ(tarnwick::GetGameServiceSettings(), changed.gameService);
    EXPECT_EQ(GetSteamSettings(), changed.steam);
    ApplyDeploymentSettings(defaults);
    EXPECT_EQ(tarnwick::GetGameServiceSettings(), tarnwick::GameServiceSettings{});
}

class DeploymentStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_environment.Set("HOME", m_home.Path());
        m_environment.Set("XDG_CONFIG_HOME", m_home / "config");
    }
    DeploymentStart Read(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "vethraclient");
        return ReadDeploymentStart(arguments);
    }
    std::string UserFile() const { return m_home / "config/Morvith/deployment.json"; }
    void WriteUserFile(const std::string& text) {
        ASSERT_EQ(::mkdir((m_home / "config").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir((m_home / "config/Morvith").c_str(), 0700), 0);
        WriteText(UserFile(), text);
    }

    test::TempDir m_home;
    test::ScopedEnvironment m_environment;
};

TEST_F(DeploymentStartTest, DefaultsWithoutAFile) {
    const DeploymentStart start = Read({"1", "live"});
    EXPECT_TRUE(start.run);
    EXPECT_EQ(start.source, "");
    EXPECT_EQ(start.settings, DeploymentSettings{});
    EXPECT_EQ(start.arguments, (std::vector<std::string>{"vethraclient", "1", "live"}));
    EXPECT_EQ(start.output + start.error, "");
}

TEST_F(DeploymentStartTest, UserFileThenCommandLine) {
    WriteUserFile(R"({"gameService": {"clientRevision": 300}})");
    DeploymentStart start = Read({});
    EXPECT_EQ(start.source, UserFile());
    EXPECT_EQ(start.settings.gameService.clientRevision, 300u);

    // Without XDG_CONFIG_HOME the folder is ~/.config.
    m_environment.Unset("XDG_CONFIG_HOME");
    EXPECT_EQ(Read({}).source, "");
    ASSERT_EQ(::symlink((m_home / "config").c_str(), (m_home / ".config").c_str()), 0);
    EXPECT_EQ(Read({}).source, m_home / ".config/Morvith/deployment.json");

    // The command line's file wins, and its options leave the arguments.
    WriteText(m_home / "other.json", R"({"gameService": {"clientRevision": 400}})");
    start = Read({"1", "--settings", m_home / "other.json", "local"});
    EXPECT_TRUE(start.run);
    EXPECT_EQ(start.source, m_home / "other.json");
    EXPECT_EQ(start.settings.gameService.clientRevision, 400u);
    EXPECT_EQ(start.arguments, (std::vector<std::string>{"vethraclient", "1", "local"}));
}

TEST_F(DeploymentStartTest, RefusalsEndTheStartWithStatus2) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    WriteText(m_home / "bad.json", R"({"steam": {"appId": -1}})");
    WriteText(m_home / "unbounded.json", R"({"gameService": {"sessionSilenceMilliseconds": 0}})");
    const Case cases[] = {
        {{"--settings"}, "--settings needs a file\n"},
        {{"--settings", ""}, "--settings needs a file\n"},
        {{"--settings", "a.json", "--settings", "b.json"}, "--settings is given more than once\n"},
        {{"--settings", m_home / "bad.json"},
         "deployment settings " + m_home / "bad.json" +
             ": steam.appId: -1 is outside 0..4294967295\n"},
        {{"--settings", m_home / "unbounded.json"},
         "deployment settings " + m_home / "unbounded.json" +
             ": gameService.sessionSilenceMilliseconds: 0 switches the limit off; it must be at "
             "least 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const DeploymentStart start = Read(c.arguments);
        EXPECT_FALSE(start.run);
        EXPECT_EQ(start.exitCode, BadSettingsExitCode);
        EXPECT_EQ(start.error, c.error);
        EXPECT_EQ(start.output, "");
    }
    // A bad file in the user's folder stops the start too.
    WriteUserFile("{");
    const DeploymentStart start = Read({});
    EXPECT_FALSE(start.run);
    EXPECT_EQ(start.exitCode, BadSettingsExitCode);
}

TEST_F(DeploymentStartTest, PrintsSettingsWithoutTheirSecrets) {
    const DeploymentSettings full = test::FullDeploymentSettings();
    WriteText(m_home / "full.json", test::EncodeDeploymentSettings(full));
    const DeploymentStart start = Read({"--print-settings", "--settings", m_home / "full.json"});
    EXPECT_FALSE(start.run);
    EXPECT_EQ(start.exitCode, 0);
    EXPECT_EQ(start.error, "");
    const std::string& out = start.output;
    EXPECT_EQ(out.rfind("deployment settings: " + m_home / "full.json" + "\n", 0), 0u) << out;
    EXPECT_NE(out.find("webService.gamePortBases: [41000, 51000]\n"), std::string::npos) << out;
    EXPECT_NE(out.find("gameService.cacheHosts: [\"cache1.maker.test:40001\", \"10.0.0.2\"]\n"),
              std::string::npos)
        << out;
    // Keys and the token by size and digest only.
    EXPECT_NE(out.find("gameService.loginKeyExponent: 17 bits, sha256 "), std::string::npos) << out;
    EXPECT_NE(out.find("gameService.loginKeyModulus: 1024 bits, sha256 "), std::string::npos)
        << out;
    EXPECT_NE(out.find("gameService.masterKeyModulus: 540 bits, sha256 "), std::string::npos)
        << out;
    EXPECT_NE(out.find("steam.token: 13 bytes, sha256 "), std::string::npos) << out;
    EXPECT_EQ(out.find(full.gameService.loginKeyModulus.substr(0, 16)), std::string::npos);
    EXPECT_EQ(out.find(full.gameService.masterKeyModulus), std::string::npos);
    EXPECT_EQ(out.find(full.steam.token), std::string::npos);
    EXPECT_NE(out.find("signIn.webClientSecret: 13 bytes, sha256 "), std::string::npos) << out;
    EXPECT_EQ(out.find(full.signIn.webClientSecret), std::string::npos);
    EXPECT_NE(out.find("signIn.webServiceBase: \"https://signin.maker.test/\"\n"),
              std::string::npos)
        << out;
    // The same digest for the same key, another for another.
    const auto digestOf = [&](const char* key) {
        const std::size_t at = out.find(key);
        return out.substr(out.find("sha256 ", at) + 7, 8);
    };
    EXPECT_EQ(digestOf("loginKeyExponent"), digestOf("masterKeyExponent"));
    EXPECT_NE(digestOf("loginKeyModulus"), digestOf("masterKeyModulus"));

    const DeploymentStart defaults = Read({"--print-settings"});
    EXPECT_EQ(defaults.output.rfind("deployment settings: built-in defaults\n", 0), 0u);
    EXPECT_NE(defaults.output.find("gameService.loginKeyModulus: none\n"), std::string::npos);
}

}  // namespace
}  // namespace mrth
