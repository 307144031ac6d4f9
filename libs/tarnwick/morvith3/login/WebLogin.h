#pragma once
// The account-recovery request: the login name goes to the account web
// service enciphered under a key that includes a one-time value the service
// gave, and the page the service answers with opens in the browser. Both
// requests run to completion on the calling (logic) thread.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/OsLauncher.h"
#include "tarnwick/morvith3/net/Xtea.h"

namespace mrth::tarnwick {

class RsaPublicKey;

class WebLogin {
public:
    enum Result : std::int32_t {
        PageOpened = 2,
        Reload = 3,
        Offline = 4,
        RequestFailed = 5,
        SocialAccount = 6,
        Wrong = 7,
    };
    static constexpr std::int32_t DefaultTimeoutSeconds = 5;
    static constexpr std::size_t MachineIdentifierBytes = 24;
    static constexpr const char* Destination = "passwordchoice.ws";

    struct Setup {
        // The service's address, before its query.
        std::string serviceAddress;
        // The login public key; outlives the object.
        const RsaPublicKey* key = nullptr;
        std::array<std::uint8_t, MachineIdentifierBytes> machineIdentifier{};
        // UTF-8, trimmed by the caller.
        std::string loginName;
        os::Launcher* launcher = nullptr;  // null: the desktop's
        std::int32_t timeoutSeconds = DefaultTimeoutSeconds;
        // Key and filler words; null: SystemRandom.
        std::function<std::uint32_t()> randomWord;
    };

    explicit WebLogin(Setup setup);

    // 0 on any failure.
    std::uint64_t fetchLoginNonce() const;
    // A Result.
    std::int32_t submitSocialLogin(std::uint64_t nonce) const;

    // The login name as a code page 1252 string with its 0, zero-padded to
    // a multiple of 8 bytes (of its UTF-8 length + 1), before enciphering.
    static std::vector<std::uint8_t> NameBlock(std::string_view utf8);
    // The sign-in message before base64; empty when a block is too long.
    static std::vector<std::uint8_t> Message(std::span<const std::uint8_t> keyBlock,
                                             std::span<const std::uint8_t> machineBlock,
                                             std::span<const std::uint8_t> nameBlock);
    // The result of a reply body: a word's code, or the address (UTF-8)
    // deciphered into address with PageOpened; RequestFailed for a body that
    // is no whole number of blocks.
    static std::int32_t ReadReply(std::string_view body, const XteaKey& key, std::string& address);

private:
    std::int32_t randomWord() const;
    std::int64_t randomLong() const;

    const Setup m_setup;
};

}  // namespace mrth::tarnwick
