#pragma once
// The client's sign-in steps for the platform services: Steam sign-in
// attempts, and the web-token sign-in of the default platform. The client
// installs them at start and removes them at shutdown.

#include <cstdint>
#include <memory>

#include "platform/SignInSteps.h"
#include "tarnwick/morvith3/login/WebTokenLogin.h"

namespace mrth::tarnwick {

class SignInServices final : public SignInSteps {
public:
    // The web-token sign-in takes the process's sign-in settings.
    SignInServices();
    ~SignInServices() override;

    // Polls the web-token sign-in, which nothing in this client starts.
    void updateWebSignIn(DefaultPlatformServices& services) override;
    // A SteamSignIn over the services' sign-in address and the process's
    // sign-in settings; the attempt limit is not used.
    std::unique_ptr<SteamSignInRequest> beginSteamSignIn(SteamPlatformServices& services,
                                                         std::int32_t kind,
                                                         std::int32_t attemptLimit) override;

    WebTokenLogin& webTokenLogin() { return m_webTokenLogin; }

private:
    WebTokenLogin m_webTokenLogin;
};

// Installs steps for the object's life, removing them afterwards unless
// others have been installed since.
class ScopedSignInSteps {
public:
    explicit ScopedSignInSteps(SignInSteps& steps);
    ~ScopedSignInSteps();
    ScopedSignInSteps(const ScopedSignInSteps&) = delete;
    ScopedSignInSteps& operator=(const ScopedSignInSteps&) = delete;

private:
    SignInSteps& m_steps;
};

}  // namespace mrth::tarnwick
