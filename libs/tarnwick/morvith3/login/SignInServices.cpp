/*
 * Supplies the sign-in steps behind the platform services: the web-token login lives inside this
 * object and is polled, while a Steam attempt is built on request and handed to the caller.
 */
#include "tarnwick/morvith3/login/SignInServices.h"

#include "platform/SteamPlatformServices.h"
#include "tarnwick/morvith3/login/SignInSettings.h"
#include "tarnwick/morvith3/login/SteamSignIn.h"

namespace mrth::tarnwick {

SignInServices::SignInServices() : m_webTokenLogin(GetSignInSettings()) {}

SignInServices::~SignInServices() = default;

void SignInServices::updateWebSignIn(DefaultPlatformServices&) {
    m_webTokenLogin.poll();
}

std::unique_ptr<SteamSignInRequest> SignInServices::beginSteamSignIn(
    SteamPlatformServices& services, std::int32_t kind, std::int32_t) {
    // The attempt keeps its own copy of the settings, so a later SetSignInSettings reaches only
    // attempts begun after it.
    return std::make_unique<SteamSignIn>(services.signInServiceAddress(), kind,
                                         GetSignInSettings());
}

ScopedSignInSteps::ScopedSignInSteps(SignInSteps& steps) : m_steps(steps) {
    InstallSignInSteps(&m_steps);
}

ScopedSignInSteps::~ScopedSignInSteps() {
    if (InstalledSignInSteps() == &m_steps) InstallSignInSteps(nullptr);
}

}  // namespace mrth::tarnwick
