/*
 * Keeps what the next login will prove the player with, and writes it into the login block. The
 * setters pick a kind and store the secret or value with it; writeTo later turns the kind into
 * bytes. A provider's token is fetched at writing time, so a setter that starts the provider's
 * session over must run before the sign-in that fills it.
 */
#include "tarnwick/morvith3/world/LoginCredentials.h"

#include "core/NameCodec.h"
#include "platform/PlatformServices.h"
#include "tarnwick/morvith3/login/SignInResult.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

// The typed spelling does not matter, since the canonical form is hashed: "AB" and "ab" both give
// 97 * 31 + 98 = 3105.
std::int32_t computeLoginNameHash(std::string_view loginName) {
    if (loginName.empty()) return 0;
    std::uint32_t hash = 0;
    for (const char c : NameCodec::canonicalLoginName(loginName)) {
        hash = hash * 31u +
               static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(c)));
    }
    return static_cast<std::int32_t>(hash);
}

std::int32_t LoginCredentials::setKind(std::int32_t kind, std::string_view loginName,
                                       std::string_view password) {
    if (kind == KindSessionToken || kind == KindSessionTokenAlt) {
        // These kinds carry the token a sign-in just left with the
        // provider: starting its session over would send an empty token.
        m_kind = KindNone;
        m_secret.clear();
    } else {
        reset();
    }
    m_kind = kind;
    // Stored for token kinds too, because writeTo falls back to it when there is no provider.
    m_secret = password;
    m_loginNameHash = computeLoginNameHash(loginName);
    return m_loginNameHash;
}

std::int32_t LoginCredentials::setPasswordKind(bool flag, std::string_view loginName,
                                               std::string_view password) {
    return setKind(flag ? KindSessionPassword : KindPassword, loginName, password);
}

void LoginCredentials::setProviderKind(std::int32_t value) {
    reset();
    m_kind = KindProviderToken;
    if (m_provider != nullptr) m_providerValue = value;
}

// The name hash and the provider value survive; clearProvider is what zeroes the hash.
void LoginCredentials::reset() {
    m_kind = KindNone;
    resetProviderSession();
    m_secret.clear();
}

void LoginCredentials::clearProvider() {
    m_loginNameHash = 0;
    resetProviderSession();
}

void LoginCredentials::resetProvider() {
    resetProviderSession();
}

void LoginCredentials::resetProviderSession() {
    if (m_provider != nullptr) m_provider->resetSignInToken();
}

bool LoginCredentials::hasProviderToken() const {
    return SignInResult(m_provider).state() == SignInResult::TokenHeld;
}

std::int32_t LoginCredentials::getProviderState() const {
    return m_provider != nullptr ? m_provider->getSignInState() : 0;
}

void LoginCredentials::writeTo(Buffer& buffer) const {
    // KindNone, -1, goes out as 255.
    buffer.writeByte(m_kind & 0xFF);
    switch (m_kind) {
        case 0:
        case 1:
        case 4:
        case KindSessionPassword:
        case KindSessionPasswordAlt:
            buffer.writeString(m_secret);
            return;
        case KindProviderToken:
        case KindSessionToken:
        case KindSessionTokenAlt:
            buffer.writeString(m_provider != nullptr ? m_provider->getSignInToken().token
                                                     : m_secret);
            return;
        // KindNone and KindNothing send the kind byte alone.
        default:
            return;
    }
}

}  // namespace mrth::tarnwick
