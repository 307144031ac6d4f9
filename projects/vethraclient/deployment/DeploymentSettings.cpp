#include "vethraclient/deployment/DeploymentSettings.h"

#include <openssl/evp.h>

#include <cstdio>
#include <string_view>

#include "platform/SteamSettings.h"

namespace mrth {
namespace {

constexpr std::size_t ShownDigestDigits = 8;

std::string ShortDigest(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        return "(no digest)";
    }
    std::string text;
    for (unsigned int i = 0; i < length && text.size() < ShownDigestDigits; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        text += pair;
    }
    return text;
}

// Bits of a hexadecimal number.
std::size_t HexBits(std::string_view hex) {
    const std::size_t first = hex.find_first_not_of('0');
    if (first == std::string_view::npos) return 0;
    hex.remove_prefix(first);
    const char c = hex.front();
    const int top = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    std::size_t bits = 4 * (hex.size() - 1);
    for (int value = top; value > 0; value >>= 1) ++bits;
    return bits;
}

std::string KeyText(const std::string& hex) {
    if (hex.empty()) return "none";
    return std::to_string(HexBits(hex)) + " bits, sha256 " + ShortDigest(hex);
}

std::string SecretText(const std::string& bytes) {
    if (bytes.empty()) return "none";
    return std::to_string(bytes.size()) + " bytes, sha256 " + ShortDigest(bytes);
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string Flag(bool value) {
    return value ? "true" : "false";
}

template <typename List, typename Show>
std::string ListText(const List& items, Show show) {
    std::string text = "[";
    for (const auto& item : items) {
        if (text.size() > 1) text += ", ";
        text += show(item);
    }
    return text + "]";
}

void Line(std::string& out, const char* key, const std::string& value) {
    out += key;
    out += ": ";
    out += value;
    out += '\n';
}

}  // namespace

void ApplyDeploymentSettings(const DeploymentSettings& settings) {
    tarnwick::SetWebServiceSettings(settings.webService);
    tarnwick::SetGameServiceSettings(settings.gameService);
    SetSteamSettings(settings.steam);
    tarnwick::SetSignInSettings(settings.signIn);
}

std::string DescribeDeploymentSettings(const DeploymentSettings& settings) {
    const tarnwick::WebServiceSettings& web = settings.webService;
    const tarnwick::GameServiceSettings& game = settings.gameService;
    const os::SteamStandInSettings& steam = settings.steam;
    const tarnwick::SignInSettings& signIn = settings.signIn;
    const auto number = [](auto value) { return std::to_string(value); };
    std::string out;
    Line(out, "webService.makerDomains", ListText(web.makerDomains, Quoted));
    Line(out, "webService.websiteDomain", Quoted(web.websiteDomain));
    Line(out, "webService.gameWebHost", Quoted(web.gameWebHost));
    Line(out, "webService.defaultConfigUrl", Quoted(web.defaultConfigUrl));
    Line(out, "webService.reportRevision", number(web.reportRevision));
    Line(out, "webService.reportSubRevision", number(web.reportSubRevision));
    Line(out, "webService.liveGamePorts", ListText(web.liveGamePorts, number));
    Line(out, "webService.gamePortBases", ListText(web.gamePortBases, number));
    Line(out, "webService.configHttpsPortBase", number(web.configHttpsPortBase));
    Line(out, "webService.configHttpPortBase", number(web.configHttpPortBase));
    Line(out, "gameService.loginKeyExponent", KeyText(game.loginKeyExponent));
    Line(out, "gameService.loginKeyModulus", KeyText(game.loginKeyModulus));
    Line(out, "gameService.masterKeyExponent", KeyText(game.masterKeyExponent));
    Line(out, "gameService.masterKeyModulus", KeyText(game.masterKeyModulus));
    Line(out, "gameService.cacheHosts",
         game.cacheHosts.empty() ? "[] (the game server's address and ports)"
                                 : ListText(game.cacheHosts, Quoted));
    Line(out, "gameService.clientRevision", number(game.clientRevision));
    Line(out, "gameService.loginSeedOffset", number(game.loginSeedOffset));
    Line(out, "gameService.loginTimeoutMilliseconds", number(game.loginTimeoutMilliseconds));
    Line(out, "gameService.sessionSilenceMilliseconds", number(game.sessionSilenceMilliseconds));
    Line(out, "gameService.clientBuild", number(game.clientBuild));
    Line(out, "gameService.windowModeValue", number(game.windowModeValue));
    Line(out, "gameService.voteAddress", Quoted(game.voteAddress));
    Line(out, "gameService.titlePageAddresses", ListText(game.titlePageAddresses, Quoted));
    Line(out, "steam.present", Flag(steam.present));
    Line(out, "steam.appId", number(steam.appId));
    Line(out, "steam.userId", number(steam.userId));
    Line(out, "steam.token", SecretText(steam.token));
    Line(out, "steam.twoFactorEnabled", Flag(steam.twoFactorEnabled));
    Line(out, "steam.statsFilePath",
         steam.statsFilePath.empty() ? "\"\" (in the user's data folder)"
                                     : Quoted(steam.statsFilePath));
    Line(out, "signIn.socialProvider", Quoted(signIn.socialProvider));
    Line(out, "signIn.socialAuthPath", Quoted(signIn.socialAuthPath));
    Line(out, "signIn.languageCode", Quoted(signIn.languageCode));
    Line(out, "signIn.socialAuthTimeoutSeconds", number(signIn.socialAuthTimeoutSeconds));
    Line(out, "signIn.webServiceBase", Quoted(signIn.webServiceBase));
    Line(out, "signIn.webClientId", Quoted(signIn.webClientId));
    Line(out, "signIn.webClientSecret", SecretText(signIn.webClientSecret));
    Line(out, "signIn.webScope", Quoted(signIn.webScope));
    Line(out, "signIn.webRedirect", Quoted(signIn.webRedirect));
    Line(out, "signIn.webGameId", Quoted(signIn.webGameId));
    Line(out, "signIn.webTokenPath", Quoted(signIn.webTokenPath));
    Line(out, "signIn.webPlayPath", Quoted(signIn.webPlayPath));
    Line(out, "signIn.webTimeoutSeconds", number(signIn.webTimeoutSeconds));
    return out;
}

}  // namespace mrth
