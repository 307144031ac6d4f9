#pragma once
// The sign-in and platform-pages services the game client uses: the sign-in
// token, the sign-in steps, the account and membership pages and desktop
// notifications. AppContext makes and owns one: SteamPlatformServices while
// the Steam bridge runs, DefaultPlatformServices otherwise.
//
// The operations keep the order of the interface the game's code is written
// against; those that no caller of this program names yet are "reserved" and
// keep their answers. Logic thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace mrth {

class AppContext;

// Token codes as the sign-in code sets them and the login reads them.
constexpr std::int32_t SignInCodeNone = -2;
constexpr std::int32_t SignInCodeReady = 0;
constexpr std::int32_t SignInCodeWaiting = -3;

// getSignInState: a token is ready.
constexpr std::int32_t SignInStateTokenReady = 20;

struct SignInTokenResult {
    std::string token;  // UTF-8
    std::int32_t code = SignInCodeNone;
};

class PlatformServices {
public:
    static constexpr std::size_t CreationTextCount = 4;

    // The four texts in the order createPlatformServices got them: the
    // sign-in service address, a second service text, the membership store
    // base address and the account-creation base address.
    PlatformServices(AppContext& owner, std::string first, std::string second, std::string third,
                     std::string fourth);
    virtual ~PlatformServices();  // 0
    PlatformServices(const PlatformServices&) = delete;
    PlatformServices& operator=(const PlatformServices&) = delete;

    // Items the platform keeps for the client: none on either platform.
    virtual bool hasStoredItem(const std::string& key);     // 1
    virtual void forgetStoredItem(const std::string& key);  // 2
    virtual void reserved03() {}
    virtual bool requestSignInToken(std::int32_t) { return false; }              // 4
    virtual const SignInTokenResult& getSignInToken() const { return m_token; }  // 5
    virtual SignInTokenResult makeTokenResult(const std::string& text,
                                              std::int32_t code) const;  // 6
    virtual void reserved07() {}
    virtual void reserved08() {}
    // kind: 0 check, 1 create, 2 link; value: the attempt limit.
    virtual void beginSignIn(std::int32_t kind, std::int32_t value);  // 9
    virtual void reserved10() {}
    virtual bool reserved11() { return false; }
    virtual bool reserved12() { return false; }
    virtual bool reserved13() { return false; }
    virtual bool isPlatformSignIn() const = 0;  // 14
    virtual void openAccountCreationPage() {}   // 15
    virtual void reserved16() {}
    // False when the page was not opened.
    virtual bool openMembershipPage(std::int32_t provider, const std::string& storePath);  // 17
    virtual void reserved18() {}
    virtual void reserved19() {}
    virtual void reserved20() {}
    virtual void reserved21() {}
    virtual void reserved22() {}
    virtual void reserved23() {}
    virtual void reserved24() {}
    virtual void reserved25() {}
    virtual void reserved26() {}
    virtual void reserved27() {}
    virtual void reserved28() {}
    virtual std::array<std::uint8_t, 2> reserved29() { return {}; }
    virtual void reserved30() {}
    virtual void reserved31() {}
    virtual void reserved32() {}
    virtual void reserved33() {}
    virtual std::int32_t reserved34() { return 0; }
    virtual std::int32_t reserved35() { return 0; }
    virtual std::int32_t reserved36() { return 0; }
    virtual std::int32_t reserved37() { return 0; }
    virtual std::string reserved38() { return {}; }
    virtual std::int32_t reserved39() { return 0; }
    virtual bool reserved40() { return false; }
    virtual bool reserved41() { return false; }
    virtual std::string reserved42() { return {}; }
    virtual std::string reserved43() { return {}; }
    virtual std::string reserved44() { return {}; }
    virtual std::string reserved45() { return {}; }
    virtual std::string reserved46() { return {}; }
    virtual std::string reserved47() { return {}; }
    virtual std::string reserved48() { return {}; }
    virtual std::string reserved49() { return {}; }
    virtual std::string reserved50() { return {}; }
    virtual void reserved51() {}
    virtual bool reserved52() { return false; }
    virtual bool reserved53() { return false; }
    virtual bool reserved54() { return false; }
    // A desktop notification; UTF-8 texts, the number is not used.
    virtual void showNotification(const std::string& title, const std::string& message,
                                  std::int32_t);  // 55
    virtual std::int32_t reserved56() { return 0; }
    virtual void reserved57() {}
    virtual void reserved58() {}
    virtual std::int32_t reserved59() { return 0; }
    virtual void reserved60() {}
    virtual std::int32_t reserved61() { return 1; }
    // One step of the sign-in; each logic tick.
    virtual void updateSignIn() = 0;  // 62
    // SignInStateTokenReady, another value from 20 up when finished without
    // a token, below 20 while running.
    virtual std::int32_t getSignInState() const = 0;  // 63
    virtual void resetSignInToken();                  // 64
    virtual void reserved65() {}
    virtual bool isTwoFactorEnabled() const { return false; }  // 66

    // For the sign-in code: the token it obtained or the failure code.
    void setSignInToken(SignInTokenResult token) { m_token = std::move(token); }

    const std::string& signInServiceAddress() const { return m_texts[0]; }
    const std::string& secondServiceText() const { return m_texts[1]; }
    const std::string& membershipStoreAddress() const { return m_texts[2]; }
    const std::string& accountCreationAddress() const { return m_texts[3]; }
    AppContext& owner() const { return m_owner; }

private:
    const std::array<std::string, CreationTextCount> m_texts;
    AppContext& m_owner;

protected:
    SignInTokenResult m_token;
};

}  // namespace mrth
