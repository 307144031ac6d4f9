#pragma once
// The sign-in steps the platform services run but the title screen's
// sign-in code provides: one step of the web sign-in for the default
// platform, and the Steam sign-in attempt. The sign-in code installs them at
// start; until it does, updateSignIn does nothing and beginSignIn makes no
// attempt (the Steam services then answer sign-in state 0, idle).

#include <cstdint>
#include <memory>

namespace mrth {

class DefaultPlatformServices;
class SteamPlatformServices;

// One Steam sign-in attempt, owned by the Steam platform services.
class SteamSignInRequest {
public:
    virtual ~SteamSignInRequest() = default;
    // 0 idle, 1 to 19 running, 20 and up finished.
    virtual std::int32_t state() const = 0;
    // One step; each logic tick. May set the services' token.
    virtual void update(SteamPlatformServices& services) = 0;
};

class SignInSteps {
public:
    virtual ~SignInSteps() = default;
    virtual void updateWebSignIn(DefaultPlatformServices& services) = 0;
    // A new attempt of the kind (0 check, 1 create, 2 link) with its attempt
    // limit; null when none can start.
    virtual std::unique_ptr<SteamSignInRequest> beginSteamSignIn(SteamPlatformServices& services,
                                                                 std::int32_t kind,
                                                                 std::int32_t attemptLimit) = 0;
};

// steps (not owned; null removes them) outlives its installation.
void InstallSignInSteps(SignInSteps* steps);
// Null while none are installed.
SignInSteps* InstalledSignInSteps();

}  // namespace mrth
