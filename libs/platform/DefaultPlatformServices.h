#pragma once
// The platform services without a game platform: the web sign-in, the
// account-creation page in the browser, no membership page.

#include "platform/PlatformServices.h"

namespace mrth {

class DefaultPlatformServices final : public PlatformServices {
public:
    using PlatformServices::PlatformServices;

    bool isPlatformSignIn() const override { return false; }
    // The account-creation address followed by the funnel's path, in the
    // browser.
    void openAccountCreationPage() override;
    // One step of the web sign-in.
    void updateSignIn() override;
    std::int32_t getSignInState() const override { return AnswerTwenty(); }

    static constexpr const char* AccountCreationPath =
        "m=account-creation/g=tarnwick/create_account_funnel.ws";
};

}  // namespace mrth
