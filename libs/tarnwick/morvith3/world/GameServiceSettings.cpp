/*
 * Holds two process-wide values, the settings and the login RSA key made from them, each in its
 * own guarded static created on first use. One setter replaces both, key first; the getters read
 * one value each.
 */
#include "tarnwick/morvith3/world/GameServiceSettings.h"

#include <utility>

#include "core/GuardedValue.h"
#include "tarnwick/morvith3/net/RsaPublicKey.h"

namespace mrth::tarnwick {
namespace {

GuardedValue<GameServiceSettings>& Stored() {
    static GuardedValue<GameServiceSettings> settings;
    return settings;
}

GuardedValue<std::shared_ptr<const RsaPublicKey>>& StoredLoginKey() {
    static GuardedValue<std::shared_ptr<const RsaPublicKey>> key;
    return key;
}

}  // namespace

void SetGameServiceSettings(GameServiceSettings settings) {
    // The key is built while the texts are still in settings, which is moved from below.
    std::shared_ptr<const RsaPublicKey> key =
        RsaPublicKey::fromHex(settings.loginKeyExponent, settings.loginKeyModulus);
    StoredLoginKey().Set(std::move(key));
    Stored().Set(std::move(settings));
}

std::shared_ptr<const RsaPublicKey> GetLoginRsaKey() {
    return StoredLoginKey().Get();
}

GameServiceSettings GetGameServiceSettings() {
    return Stored().Get();
}

}  // namespace mrth::tarnwick
