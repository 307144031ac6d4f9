#pragma once
// The sign-in and platform-pages services the game client uses: the sign-in
// token, the sign-in steps, the account and membership pages and desktop
// notifications. AppContext makes and owns one: SteamPlatformServices while
// the Steam bridge runs, DefaultPlatformServices otherwise.
//
// The operations keep the order of the interface the game's code is written
// against; those the interface leaves unnamed are "reserved" by their slot
// and keep their answers. The scriptOpNNNN operations (and the script values,
// fields and texts) serve the client script op of that number: constants on
// both platforms. Logic thread.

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

// The one constant operation that the default platform services and the
// client console share: it answers the default's sign-in state (finished,
// with a token) and the console's count of history lines to save.
[[nodiscard]] std::int32_t AnswerTwenty();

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
    virtual bool hasStoredItem(const std::string& key);                          // 1
    virtual void forgetStoredItem(const std::string& key);                       // 2
    virtual void scriptOp3134() {}                                               // 3
    virtual bool requestSignInToken(std::int32_t) { return false; }              // 4
    virtual const SignInTokenResult& getSignInToken() const { return m_token; }  // 5
    virtual SignInTokenResult makeTokenResult(const std::string& text,
                                              std::int32_t code) const;  // 6
    virtual void scriptOp3135(std::int32_t, bool) {}                     // 7
    virtual void scriptOp3155(const std::string&) {}                     // 8
    // kind: 0 check, 1 create, 2 link; value: the attempt limit.
    virtual void beginSignIn(std::int32_t kind, std::int32_t value);  // 9
    virtual void scriptOp3156() {}                                    // 10
    // Whether values A and B are ready (ops 3150-3152).
    virtual bool scriptValuesReady() { return false; }                       // 11
    virtual bool scriptOp3166(std::int32_t, std::int32_t) { return false; }  // 12
    virtual bool scriptOp3167(std::int32_t, std::int32_t) { return false; }  // 13
    virtual bool isPlatformSignIn() const = 0;                               // 14
    virtual void openAccountCreationPage() {}                                // 15
    virtual void scriptOp3157(std::int32_t, std::int32_t) {}                 // 16
    // False when the page was not opened.
    virtual bool openMembershipPage(std::int32_t provider, const std::string& storePath);  // 17
    virtual std::int32_t scriptOp3163(const std::string&) { return 0; }                    // 18
    virtual std::int32_t scriptOp3165(std::int32_t) { return 0; }                          // 19
    virtual void scriptOp3169() {}                                                         // 20
    virtual std::int32_t scriptOp3171(const std::string&, const std::string&, const std::string&,
                                      std::int32_t, std::int32_t, std::int32_t) {
        return 0;
    }                                                              // 21
    virtual void scriptOp3172(std::int32_t) {}                     // 22
    virtual std::int32_t scriptOp3173(std::int32_t) { return 0; }  // 23
    virtual void scriptOp3174(std::int32_t) {}                     // 24
    virtual void scriptOp3176() {}                                 // 25
    virtual void scriptOp3177() {}                                 // 26
    virtual void scriptOp3178(const std::string&) {}               // 27
    virtual void scriptOp3179() {}                                 // 28
    virtual std::array<std::uint8_t, 2> reserved29() { return {}; }
    virtual void scriptOp3180(const std::string&) {}  // 30
    // The four session strings of a login's session data (empty unless the
    // login asked for them) and the account's user id; neither platform
    // keeps them.
    virtual void receiveSessionStrings(const std::array<std::string, 4>&, std::uint64_t) {}  // 31
    virtual void reserved32() {}
    virtual void reserved33() {}
    virtual std::int32_t scriptValueA() { return 0; }              // 34
    virtual std::int32_t scriptValueB() { return 0; }              // 35
    virtual std::int32_t scriptFieldA() { return 0; }              // 36 (op 3158)
    virtual std::int32_t scriptFieldB() { return 0; }              // 37 (op 3159)
    virtual std::string scriptOp3164(std::int32_t) { return {}; }  // 38
    virtual std::int32_t scriptOp3160() { return 0; }              // 39
    virtual bool reserved40() { return false; }
    virtual bool reserved41() { return false; }
    // The nine texts of op 3168, in the order it pushes them.
    virtual std::string scriptText3168_0(std::int32_t, std::int32_t) { return {}; }  // 42
    virtual std::string scriptText3168_1(std::int32_t, std::int32_t) { return {}; }  // 43
    virtual std::string scriptText3168_2(std::int32_t, std::int32_t) { return {}; }  // 44
    virtual std::string scriptText3168_3(std::int32_t, std::int32_t) { return {}; }  // 45
    virtual std::string scriptText3168_4(std::int32_t, std::int32_t) { return {}; }  // 46
    virtual std::string scriptText3168_5(std::int32_t, std::int32_t) { return {}; }  // 47
    virtual std::string scriptText3168_6(std::int32_t, std::int32_t) { return {}; }  // 48
    virtual std::string scriptText3168_7(std::int32_t, std::int32_t) { return {}; }  // 49
    virtual std::string scriptText3168_8(std::int32_t, std::int32_t) { return {}; }  // 50
    virtual void reserved51() {}
    virtual bool reserved52() { return false; }
    virtual bool reserved53() { return false; }
    virtual bool reserved54() { return false; }
    // A desktop notification; UTF-8 texts, the number is not used.
    virtual void showNotification(const std::string& title, const std::string& message,
                                  std::int32_t);                   // 55
    virtual std::int32_t scriptOp3161(std::int32_t) { return 0; }  // 56
    virtual void reserved57() {}
    virtual void reserved58() {}
    virtual std::int32_t scriptOp3162(std::int32_t) { return 0; }  // 59
    virtual void reserved60() {}
    virtual std::int32_t scriptOp3175() { return 1; }  // 61
    // One step of the sign-in; each logic tick.
    virtual void updateSignIn() = 0;  // 62
    // SignInStateTokenReady, another value from 20 up when finished without
    // a token, below 20 while running.
    virtual std::int32_t getSignInState() const = 0;  // 63
    virtual void resetSignInToken();                  // 64
    // The client asks the services to refresh (op 3145, through AppContext).
    virtual void notifyServices() {}                           // 65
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
