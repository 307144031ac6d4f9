#pragma once
// The sign-in service's social-auth endpoint as the project's peers play
// it: a POST whose JSON body names the one account the peer knows (the
// provider, the "CHECK" hint, the app id, the language and the session
// ticket) is answered 200 with {"authCode": code}; a body naming another
// account is refused as the service refuses a ticket it cannot check.

#include <cstdint>
#include <string>

#include "httpserver/HttpRoute.h"
#include "httpserver/RecordedHttpRequest.h"

namespace mrth::test {

struct SocialAuthAccount {
    std::string socialProvider = "steam";
    std::string accountHint = "CHECK";
    std::uint32_t appId = 0;
    std::string languageCode = "en";
    // The session ticket as the client sends it: upper-case hex.
    std::string ticketHex;
    std::string authCode;
};

// Upper-case hex of the bytes, as a platform ticket travels.
std::string TicketHex(const std::string& bytes);

// 200 with the auth code for the account's own request; 422 with
// "SOCIAL_CHALLENGE_ERROR" for another account; 400 for a body that is no
// JSON object; 405 for another method.
HttpRoute SocialAuthReply(const SocialAuthAccount& account, const RecordedHttpRequest& request);

}  // namespace mrth::test
