// Sign-in service reply bodies: the social-auth reply under each status the
// handler reads, the web-token validation and token replies, and the
// account-recovery reply.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tarnwick/morvith3/login/SteamSignIn.h"
#include "tarnwick/morvith3/login/WebLogin.h"
#include "tarnwick/morvith3/login/WebTokenLogin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using mrth::tarnwick::SteamSignIn;
    using mrth::tarnwick::WebTokenLogin;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    for (const std::int32_t status : {200, 422, 500}) {
        std::string authCode;
        static_cast<void>(SteamSignIn::StateForReply(status, body, authCode));
    }
    static_cast<void>(WebTokenLogin::ReadExpiry(body));
    static_cast<void>(WebTokenLogin::ReadTokenReply(body));
    std::string address;
    static_cast<void>(mrth::tarnwick::WebLogin::ReadReply(body, {1, 2, 3, 4}, address));
    return 0;
}
