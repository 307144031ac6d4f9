#include "localworld/DeploymentSettingsWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <json/json.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "localworld/RsaKeyPair.h"
#include "testsupport/TestRsaKey.h"

namespace mrth::test {
namespace {

template <typename Items>
Json::Value Array(const Items& items) {
    Json::Value array(Json::arrayValue);
    for (const auto& item : items) array.append(Json::Value(item));
    return array;
}

std::string Write(const Json::Value& root) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    return Json::writeString(builder, root) + "\n";
}

}  // namespace

DeploymentSettings FullDeploymentSettings() {
    DeploymentSettings settings;
    settings.webService.makerDomains = {"maker.test", "maker-games.test"};
    settings.webService.websiteDomain = "maker.test";
    settings.webService.gameWebHost = "game.maker.test:8443";
    settings.webService.defaultConfigUrl = "https://game.maker.test/client_config.ws?m=0";
    settings.webService.reportRevision = 300;
    settings.webService.reportSubRevision = 2;
    settings.webService.liveGamePorts = {40001, 443};
    settings.webService.gamePortBases = {41000, 51000};
    settings.webService.configHttpsPortBase = 51000;
    settings.webService.configHttpPortBase = 8000;
    settings.gameService.loginKeyExponent = HexFromDecimal(TestRsaExponent);
    settings.gameService.loginKeyModulus = HexFromDecimal(TestRsaModulus);
    settings.gameService.masterKeyExponent = "10001";
    // Odd and of 540 bits, as the settings check asks; no key of any use.
    settings.gameService.masterKeyModulus =
        "c0ffee0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"
        "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef1";
    settings.gameService.cacheHosts = {"cache1.maker.test:40001", "10.0.0.2"};
    settings.gameService.clientRevision = 300;
    settings.gameService.loginSeedOffset = 0x01020304;
    settings.gameService.loginTimeoutMilliseconds = 5000;
    settings.gameService.sessionSilenceMilliseconds = 8000;
    settings.gameService.clientBuild = 7;
    settings.gameService.voteAddress = "https://vote.maker.test/";
    settings.gameService.titlePageAddresses = {
        "https://www.maker.test/launcher", "https://help.maker.test/",
        "https://help.maker.test/balance", "https://www.maker.test/terms",
        "https://www.maker.test/privacy", "https://www.maker.test/licence"};
    settings.steam.present = false;
    settings.steam.appId = 4000;
    settings.steam.userId = 76561190000000001ull;
    settings.steam.token = "sign-in token";
    settings.steam.twoFactorEnabled = true;
    settings.steam.statsFilePath = "/var/tmp/stats.txt";
    settings.signIn.socialProvider = "provider";
    settings.signIn.socialAuthPath = "v2/auth";
    settings.signIn.languageCode = "de";
    settings.signIn.socialAuthTimeoutSeconds = 7;
    settings.signIn.webServiceBase = "https://signin.maker.test/";
    settings.signIn.webClientId = "client";
    settings.signIn.webClientSecret = "client secret";
    settings.signIn.webScope = "play";
    settings.signIn.webRedirect = "https://back.maker.test/";
    settings.signIn.webGameId = "g1";
    settings.signIn.webTokenPath = "oauth/token";
    settings.signIn.webPlayPath = "games/";
    settings.signIn.webTimeoutSeconds = 9;
    return settings;
}

std::string EncodeDeploymentSettings(const DeploymentSettings& settings) {
    const tarnwick::WebServiceSettings& web = settings.webService;
    const tarnwick::GameServiceSettings& game = settings.gameService;
    const os::SteamStandInSettings& steam = settings.steam;
    Json::Value root(Json::objectValue);
    Json::Value& webSection = root["webService"];
    webSection["makerDomains"] = Array(web.makerDomains);
    webSection["websiteDomain"] = web.websiteDomain;
    webSection["gameWebHost"] = web.gameWebHost;
    webSection["defaultConfigUrl"] = web.defaultConfigUrl;
    webSection["reportRevision"] = web.reportRevision;
    webSection["reportSubRevision"] = web.reportSubRevision;
    webSection["liveGamePorts"] = Array(web.liveGamePorts);
    webSection["gamePortBases"] = Array(web.gamePortBases);
    webSection["configHttpsPortBase"] = web.configHttpsPortBase;
    webSection["configHttpPortBase"] = web.configHttpPortBase;
    Json::Value& gameSection = root["gameService"];
    gameSection["loginKeyExponent"] = game.loginKeyExponent;
    gameSection["loginKeyModulus"] = game.loginKeyModulus;
    gameSection["masterKeyExponent"] = game.masterKeyExponent;
    gameSection["masterKeyModulus"] = game.masterKeyModulus;
    gameSection["cacheHosts"] = Array(game.cacheHosts);
    gameSection["clientRevision"] = game.clientRevision;
    gameSection["loginSeedOffset"] = game.loginSeedOffset;
    gameSection["loginTimeoutMilliseconds"] = game.loginTimeoutMilliseconds;
    gameSection["sessionSilenceMilliseconds"] = game.sessionSilenceMilliseconds;
    gameSection["clientBuild"] = game.clientBuild;
    gameSection["windowModeValue"] = game.windowModeValue;
    gameSection["voteAddress"] = game.voteAddress;
    gameSection["titlePageAddresses"] = Array(game.titlePageAddresses);
    Json::Value& steamSection = root["steam"];
    steamSection["present"] = steam.present;
    steamSection["appId"] = steam.appId;
    steamSection["userId"] = Json::Value(static_cast<Json::UInt64>(steam.userId));
    steamSection["token"] = steam.token;
    steamSection["twoFactorEnabled"] = steam.twoFactorEnabled;
    steamSection["statsFilePath"] = steam.statsFilePath;
    const tarnwick::SignInSettings& signIn = settings.signIn;
    Json::Value& signInSection = root["signIn"];
    signInSection["socialProvider"] = signIn.socialProvider;
    signInSection["socialAuthPath"] = signIn.socialAuthPath;
    signInSection["languageCode"] = signIn.languageCode;
    signInSection["socialAuthTimeoutSeconds"] = signIn.socialAuthTimeoutSeconds;
    if (!signIn.webServiceBase.empty()) signInSection["webServiceBase"] = signIn.webServiceBase;
    signInSection["webClientId"] = signIn.webClientId;
    signInSection["webClientSecret"] = signIn.webClientSecret;
    signInSection["webScope"] = signIn.webScope;
    signInSection["webRedirect"] = signIn.webRedirect;
    signInSection["webGameId"] = signIn.webGameId;
    signInSection["webTokenPath"] = signIn.webTokenPath;
    signInSection["webPlayPath"] = signIn.webPlayPath;
    signInSection["webTimeoutSeconds"] = signIn.webTimeoutSeconds;
    return Write(root);
}

bool WritePrivateFile(const std::string& path, const std::string& text, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    // An existing file keeps its mode through O_CREAT: set it.
    bool ok = ::fchmod(fd, 0600) == 0;
    std::size_t done = 0;
    while (ok && done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        ok = written > 0;
        if (ok) done += static_cast<std::size_t>(written);
    }
    if (!ok) error = "cannot write " + path + ": " + std::strerror(errno);
    ::close(fd);
    return ok;
}

std::vector<std::pair<std::string, std::string>> DeploymentSettingsSeeds() {
    const DeploymentSettings full = FullDeploymentSettings();
    Json::Value partial(Json::objectValue);
    partial["gameService"]["cacheHosts"] = Array(std::vector<std::string>{"127.0.0.1:40001"});
    partial["webService"]["liveGamePorts"] = Array(std::vector<int>{40001, 40002});
    return {
        {"defaults.json", EncodeDeploymentSettings({})},
        {"full.json", EncodeDeploymentSettings(full)},
        {"partial.json", Write(partial)},
        {"empty-object.json", "{}\n"},
        {"unknown-key.json", "{\"webService\": {\"gamePorts\": [1, 2]}}\n"},
        {"half-key.json", "{\"gameService\": {\"masterKeyModulus\": \"c0ffee\"}}\n"},
        {"big-number.json", "{\"steam\": {\"userId\": 18446744073709551616}}\n"},
        {"small-login-key.json",
         "{\"gameService\": {\"loginKeyExponent\": \"3\", \"loginKeyModulus\": \"bb\"}}\n"},
        {"nested.json", "{\"steam\": {\"token\": [[[[[[[[1]]]]]]]]}}\n"},
    };
}

}  // namespace mrth::test
