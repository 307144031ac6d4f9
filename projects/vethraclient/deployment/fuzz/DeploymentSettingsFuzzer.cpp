// Any bytes as a deployment settings file: decoded over the defaults, and
// when taken, printed as --print-settings would, and its keys made into
// RSA keys as the client makes them. Nothing may read outside the text,
// throw, overflow a number or let a control character through to the
// printout (a terminal would act on it).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarnwick/morvith3/net/RsaPublicKey.h"
#include "vethraclient/deployment/DeploymentSettings.h"
#include "vethraclient/deployment/DeploymentSettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    mrth::DeploymentSettings settings;
    mrth::SettingsFault fault;
    if (!mrth::DecodeDeploymentSettings(text, settings, fault)) {
        if (fault.what.empty()) __builtin_trap();
        return 0;
    }
    const std::string printed = mrth::DescribeDeploymentSettings(settings);
    for (const char c : printed) {
        if (c != '\n' && static_cast<unsigned char>(c) < 0x20) __builtin_trap();
    }
    using mrth::tarnwick::RsaPublicKey;
    const mrth::tarnwick::GameServiceSettings& game = settings.gameService;
    for (const auto& [exponent, modulus] :
         {std::pair{game.loginKeyExponent, game.loginKeyModulus},
          std::pair{game.masterKeyExponent, game.masterKeyModulus}}) {
        const auto key = RsaPublicKey::fromHex(exponent, modulus);
        if (!key) continue;
        std::vector<std::uint8_t> cipher;
        const std::uint8_t block[] = {1, 2, 3};
        if (key->encrypt(block, cipher) && cipher.size() > key->modulusBytes()) __builtin_trap();
    }
    return 0;
}
