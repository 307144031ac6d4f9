/*
 * Runs sign-in through one replaceable attempt, made by the installed sign-in steps, and spends
 * the resulting token on the store page. The attempt and the token together decide the state
 * reported to callers. Opening the page or resetting the token drops the attempt too, which takes
 * the state back to 0.
 */
#include "platform/SteamPlatformServices.h"

#include "platform/AppContext.h"
#include "platform/FilePath.h"

namespace mrth {

SteamPlatformServices::SteamPlatformServices(AppContext& owner, std::string first,
                                             std::string second, std::string third,
                                             std::string fourth, SteamBridgeSlot& steamSlot)
    : PlatformServices(owner, std::move(first), std::move(second), std::move(third),
                       std::move(fourth)),
      m_steamSlot(steamSlot) {}

SteamPlatformServices::~SteamPlatformServices() {
    // The token, then the attempt; the texts go with the base.
    m_token = SignInTokenResult{};
    m_request.reset();
}

void SteamPlatformServices::beginSignIn(std::int32_t kind, std::int32_t value) {
    // Dropped before the steps are looked up, so without installed steps, or when they return
    // null, no attempt remains and the state reads 0.
    m_request.reset();
    if (SignInSteps* const steps = InstalledSignInSteps()) {
        m_request = steps->beginSteamSignIn(*this, kind, value);
    }
}

bool SteamPlatformServices::openMembershipPage(std::int32_t, const std::string& storePath) {
    if (m_token.code != SignInCodeReady) return false;
    // The token's text is copied into the page here, before the reset below. An empty storePath
    // and token "ab" give "store/valdrenn/membership?steamMode=vethra&otlToken=ab".
    const std::string page = (storePath.empty() ? std::string(DefaultStorePath) : storePath) +
                             "?steamMode=vethra&otlToken=" + m_token.token;
    FilePath url(membershipStoreAddress());
    url.AppendPath(FilePath(page));
    const bool opened = owner().openUrl(std::string(url.View()), 0);
    // The token is good for one page.
    resetSignInToken();
    return opened;
}

void SteamPlatformServices::updateSignIn() {
    if (m_request) m_request->update(*this);
}

std::int32_t SteamPlatformServices::getSignInState() const {
    // The attempt is tested first: a ready token without an attempt still reads as 0.
    if (!m_request) return 0;
    if (m_token.code == SignInCodeReady) return SignInStateTokenReady;
    return m_request->state();
}

void SteamPlatformServices::resetSignInToken() {
    m_request.reset();
    PlatformServices::resetSignInToken();
}

bool SteamPlatformServices::isTwoFactorEnabled() const {
    const SteamBridge* const steam = bridge();
    // The session ticket exists only after a successful start, so this also rules out a bridge
    // that has not started.
    if (!m_request || steam == nullptr || steam->sessionTicket() == nullptr) return false;
    return steam->steam().BIsTwoFactorEnabled();
}

}  // namespace mrth
