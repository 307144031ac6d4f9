#pragma once
// Deployment values of the sign-in services: what the Steam sign-in posts
// and where. The application fills them (command line or settings file)
// before the client starts; tests set them directly.

#include <cstdint>
#include <string>

namespace mrth::tarnwick {

struct SignInSettings {
    // "socialProvider" of the social-auth body.
    std::string socialProvider = "steam";
    // Joined to the sign-in service address.
    std::string socialAuthPath = "v1/social/auth";
    // "clientLanguageCode" of the social-auth body.
    std::string languageCode = "en";
    // Whole social-auth transfer.
    std::int32_t socialAuthTimeoutSeconds = 10;

    // The web-token sign-in's service: the OAuth client, where its token
    // and play endpoints are, and the game it asks to play. Empty values
    // are not configured. The secret is never logged.
    std::string webServiceBase;
    std::string webClientId;
    std::string webClientSecret;
    std::string webScope;
    std::string webRedirect;
    std::string webGameId;
    std::string webTokenPath = "vallor/oauth/token";
    std::string webPlayPath = "/public/v1/games/";
    // Whole refresh and play transfers.
    std::int32_t webTimeoutSeconds = 10;

    bool operator==(const SignInSettings&) const = default;
};

// Replaces the process's settings; any thread.
void SetSignInSettings(SignInSettings settings);
// A copy of the process's settings; any thread.
SignInSettings GetSignInSettings();

}  // namespace mrth::tarnwick
