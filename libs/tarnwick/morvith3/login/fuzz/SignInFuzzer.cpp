// Social-auth reply bodies under each status the handler reads.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tarnwick/morvith3/login/SteamSignIn.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    for (const std::int32_t status : {200, 422, 500}) {
        std::string authCode;
        static_cast<void>(mrth::tarnwick::SteamSignIn::StateForReply(status, body, authCode));
    }
    return 0;
}
