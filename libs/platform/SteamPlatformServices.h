#pragma once
// The platform services while the Steam bridge runs: sign-in with a Steam
// ticket, the membership store page in the overlay.

#include <memory>

#include "platform/PlatformServices.h"
#include "platform/SignInSteps.h"
#include "platform/SteamBridge.h"

namespace mrth {

class SteamPlatformServices final : public PlatformServices {
public:
    // The store page when the caller names none.
    static constexpr const char* DefaultStorePath = "store/valdrenn/membership";

    // steamSlot is the application's bridge slot; it outlives the services.
    SteamPlatformServices(AppContext& owner, std::string first, std::string second,
                          std::string third, std::string fourth, SteamBridgeSlot& steamSlot);
    ~SteamPlatformServices() override;

    // Replaces the attempt (the old one is destroyed) with a new one.
    void beginSignIn(std::int32_t kind, std::int32_t value) override;
    bool isPlatformSignIn() const override { return true; }
    // Only with a ready token, which it uses up: opens the store page
    // (storePath, or the default page) in the overlay with the token, then
    // resets the token. The answer of AppContext::openUrl.
    bool openMembershipPage(std::int32_t provider, const std::string& storePath) override;
    void updateSignIn() override;
    // 0 without an attempt; SignInStateTokenReady while the token is ready;
    // else the attempt's state.
    std::int32_t getSignInState() const override;
    void resetSignInToken() override;
    bool isTwoFactorEnabled() const override;

    // The bridge, or null when the slot is empty.
    SteamBridge* bridge() const { return m_steamSlot.get(); }
    SteamSignInRequest* signInRequest() const { return m_request.get(); }

private:
    SteamBridgeSlot& m_steamSlot;
    std::unique_ptr<SteamSignInRequest> m_request;
};

}  // namespace mrth
