#pragma once
// Reading the sign-in services' JSON replies, and the token codes the
// replies lead to beside those of the platform services.

#include <json/json.h>

#include <cstdint>
#include <string_view>

namespace mrth::tarnwick {

inline constexpr std::int32_t SignInCodeRefused = 1401;
inline constexpr std::int32_t SignInCodeUnavailable = 1403;
inline constexpr std::int32_t SignInCodeFailed = -1;
inline constexpr std::int32_t SignInCodeTimedOut = -4;

// The object of a reply body (code page 1252, converted to UTF-8 first);
// false for anything else, and for bodies too large to be a reply.
bool ParseSignInReply(std::string_view body, Json::Value& root);

}  // namespace mrth::tarnwick
