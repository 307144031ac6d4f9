#pragma once
// How the player proves who they are on the next login: the kind of secret
// the login block carries and, for sign-in through a platform or a web
// service, the token provider that supplies it. The title screen sets the
// kind, the login state machine asks whether a provider token is needed and
// ready, and the login block lets the record write its part. Logic thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace mrth {
class PlatformServices;
}

namespace mrth::tarnwick {

class Buffer;

// 0 for an empty login name; else h = h * 31 + b over the bytes of the
// name's base-37 round trip (lower case, other characters '_', at most 12
// symbols), each byte signed, in wrapping 32-bit arithmetic.
std::int32_t computeLoginNameHash(std::string_view loginName);

class LoginCredentials {
public:
    static constexpr std::int32_t KindNone = -1;
    static constexpr std::int32_t KindPassword = 0;
    static constexpr std::int32_t KindProviderToken = 2;
    static constexpr std::int32_t KindNothing = 3;
    static constexpr std::int32_t KindSessionPassword = 5;
    static constexpr std::int32_t KindSessionPasswordAlt = 6;
    static constexpr std::int32_t KindSessionToken = 7;
    static constexpr std::int32_t KindSessionTokenAlt = 8;

    // provider may be null (no sign-in service); it outlives the record.
    explicit LoginCredentials(PlatformServices* provider) : m_provider(provider) {}

    // The kind, with the typed password as the secret and the typed name's
    // hash; returns the hash. The provider's session starts over, except
    // for kinds 7 and 8, which send the token it holds.
    std::int32_t setKind(std::int32_t kind, std::string_view loginName, std::string_view password);
    // 5 when remembered is set, else 0.
    std::int32_t setPasswordKind(bool flag, std::string_view loginName, std::string_view password);
    // Kind 2; the provider's session starts over and keeps the value.
    void setProviderKind(std::int32_t value);
    // No kind; the provider's session starts over; no secret.
    void reset();
    // Hash 0; the provider's session starts over.
    void clearProvider();
    // The account value a platform sign-in gives in place of a name's hash.
    void setLoginNameHash(std::int32_t hash) { m_loginNameHash = hash; }
    void resetProvider();

    bool isSessionKind() const {
        return m_kind >= KindSessionPassword && m_kind <= KindSessionTokenAlt;
    }
    bool usesProviderToken() const { return m_kind == KindProviderToken; }
    // A provider exists and holds a ready token.
    bool hasProviderToken() const;
    std::int32_t getLoginNameHash() const { return m_loginNameHash; }
    // The provider's sign-in state, 0 without one.
    std::int32_t getProviderState() const;
    std::int32_t kind() const { return m_kind; }
    std::int32_t providerValue() const { return m_providerValue; }
    PlatformServices* provider() const { return m_provider; }

    // The kind's low byte, then the secret, the provider's token or nothing.
    void writeTo(Buffer& buffer) const;

private:
    void resetProviderSession();

    std::int32_t m_kind = KindNone;
    std::string m_secret;  // UTF-8; never logged
    std::int32_t m_loginNameHash = 0;
    std::int32_t m_providerValue = 0;
    PlatformServices* m_provider;
};

}  // namespace mrth::tarnwick
