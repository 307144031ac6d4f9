/*
 * Supplies the base answers that a platform's own services can override: nothing is stored, no
 * membership page opens, and notifications go to the toast manager. The sign-in token is kept in
 * one protected field, which setSignInToken replaces and getSignInToken reads by default.
 */
#include "platform/PlatformServices.h"

#include "platform/ToastManager.h"

namespace mrth {

std::int32_t AnswerTwenty() {
    return 20;
}

PlatformServices::PlatformServices(AppContext& owner, std::string first, std::string second,
                                   std::string third, std::string fourth)
    : m_texts{std::move(first), std::move(second), std::move(third), std::move(fourth)},
      m_owner(owner) {}

PlatformServices::~PlatformServices() = default;

bool PlatformServices::hasStoredItem(const std::string&) {
    return false;
}

void PlatformServices::forgetStoredItem(const std::string&) {}

// Builds a separate result from its arguments and leaves m_token as it was.
SignInTokenResult PlatformServices::makeTokenResult(const std::string& text,
                                                    std::int32_t code) const {
    return SignInTokenResult{text, code};
}

void PlatformServices::beginSignIn(std::int32_t, std::int32_t) {}

bool PlatformServices::openMembershipPage(std::int32_t, const std::string&) {
    return false;
}

void PlatformServices::showNotification(const std::string& title, const std::string& message,
                                        std::int32_t) {
    ToastManager::Instance().ShowNotification(title, message);
}

void PlatformServices::resetSignInToken() {
    // Back to an empty token with SignInCodeNone (-2), which differs from both the ready and the
    // waiting code.
    m_token = SignInTokenResult{};
}

}  // namespace mrth
