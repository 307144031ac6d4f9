/*
 * Hands account creation to the browser and sign-in to the installed steps.
 */
#include "platform/DefaultPlatformServices.h"

#include "platform/AppContext.h"
#include "platform/ShellServices.h"
#include "platform/SignInSteps.h"

namespace mrth {

void DefaultPlatformServices::openAccountCreationPage() {
    static_cast<void>(
        OpenUrlInBrowser(accountCreationAddress() + AccountCreationPath, owner().launcher()));
}

void DefaultPlatformServices::updateSignIn() {
    // Without installed steps this does nothing, so it can be called at any time.
    if (SignInSteps* const steps = InstalledSignInSteps()) steps->updateWebSignIn(*this);
}

}  // namespace mrth
