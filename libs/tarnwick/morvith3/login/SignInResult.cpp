/*
 * Turns the platform services' current sign-in token into the plain numbers the login asks for,
 * reading it afresh on each call and keeping no copy.
 */
#include "tarnwick/morvith3/login/SignInResult.h"

#include <string>

#include "platform/PlatformServices.h"

namespace mrth::tarnwick {

std::int32_t SignInResult::code() const {
    return m_services != nullptr ? m_services->getSignInToken().code : NoServicesCode;
}

std::int32_t SignInResult::state() const {
    if (m_services == nullptr) return Failed;
    const SignInTokenResult& result = m_services->getSignInToken();
    // The text outranks the code: a token with text answers TokenHeld even while its code is still
    // SignInCodeWaiting.
    if (!result.token.empty()) return TokenHeld;
    switch (result.code) {
        case SignInCodeWaiting:
            return StillWaiting;
        case DistinctFailureCode:
            return DistinctFailure;
        default:
            return Failed;
    }
}

void SignInResult::reset(std::int32_t code) {
    if (m_services != nullptr)
        m_services->setSignInToken(m_services->makeTokenResult(std::string(), code));
}

}  // namespace mrth::tarnwick
