#pragma once
// What the title and login screen asks of the game client: game states,
// preferences, the world, the login credentials, the platform's sign-in,
// web pages and the title song. The game client implements it; tests
// record.
//
// Logic thread.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "core/PendingRequest.h"
#include "platform/TextInputRequest.h"

namespace mrth {
class PlatformServices;
}  // namespace mrth

namespace mrth::tarnwick {

class WorldList;

// The pages of the maker's website whose addresses are configured.
enum class LoginPage : std::int32_t { Launcher, Support, UnpaidBalance, Terms, Privacy, Licence };

// Preferences the title reads and writes; booleans are 0 or 1.
enum class LoginPreference : std::int32_t {
    MuteTitleScreen,
    TitleVolume,
    DefaultWorldId,
    Fullscreen,
    HideUserName,
};

// What the next login block carries.
enum class LoginCredentialKind : std::int32_t {
    Password = 0,
    PasswordWithToken = 6,
    ProviderToken = 7,
    ProviderSignIn = 2,
};

// The state of applying pending transactions.
enum class TransactionsState : std::int32_t { Busy, Succeeded, Failed };

class LoginScreenHost {
public:
    virtual ~LoginScreenHost() = default;

    virtual std::int32_t gameState() const = 0;
    virtual void setGameState(std::int32_t state) = 0;
    // The client cycle (one per tick) and the monotonic clock.
    virtual std::int32_t clientCycle() const = 0;
    virtual std::int64_t nowMs() const = 0;
    // The local calendar year of the notice line; a seam so that drawn
    // frames can be compared across years.
    virtual std::int32_t localYear() const {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        (void)localtime_r(&now, &local);
        return local.tm_year + 1900;
    }
    // The first language (English) shows the bottom bar.
    virtual bool firstLanguage() const = 0;
    // The canvas size divided by the zoom, and the title area's left edge.
    virtual std::int32_t canvasWidth() const = 0;
    virtual std::int32_t canvasHeight() const = 0;
    virtual std::int32_t titleLeft() = 0;
    virtual bool windowHasFocus() const = 0;
    // The title's frame: open side bars removed, the frame fixed at
    // 765 x 503 with zoom 1, and the window mode recomputed.
    virtual void fixTitleFrame() = 0;
    // Mouse button 4 counts as a click.
    virtual bool middleButtonClicks() const = 0;

    virtual std::int32_t preference(LoginPreference which) const = 0;
    virtual void setPreference(LoginPreference which, std::int32_t value) = 0;
    virtual std::string cachedUserName() const = 0;
    virtual void setCachedUserName(const std::string& name) = 0;
    virtual bool rememberUserName() const = 0;
    virtual void setRememberUserName(bool remember) = 0;
    // The terms version of the web configuration against TermsAndPrivacy.
    virtual bool termsAccepted() const = 0;
    virtual void acceptTerms() = 0;
    // Leaves fullscreen for the window mode.
    virtual void leaveFullscreen() = 0;

    virtual std::int32_t worldId() const = 0;
    virtual std::int32_t worldFlags() const = 0;
    // Null when the client has none (tests without a world list).
    virtual WorldList* worldList() = 0;
    // One poll of the world-list download: true when a list arrived.
    virtual bool pollWorldList() = 0;

    // The credentials for the next login: name and password in code page
    // 1252, as typed.
    virtual void setCredentials(LoginCredentialKind kind, const std::string& name,
                                const std::string& password) = 0;
    // Sign-in through the provider's session; resume continues the last.
    virtual void setProviderSignIn(bool resume) = 0;
    virtual void clearProviderAccount() = 0;
    // The account value of a platform sign-in (it keys the authenticator's
    // trust store as a name's hash would).
    virtual void setProviderAccount(std::int32_t value) = 0;
    virtual void resetProviderSignIn() = 0;
    // The authenticator kind of the next login block.
    virtual void chooseAuthenticatorKind(bool codeEntered) = 0;
    virtual void setAuthenticatorCode(std::int32_t code, bool trustDevice) = 0;
    // A valid date of birth for the login block.
    virtual void setBirthDays(std::int32_t days) = 0;
    // The server allowed entering the date of birth in the client.
    virtual bool birthEntryAllowed() const = 0;
    virtual const std::string& accountDisplayName() const = 0;

    // Null without platform services.
    virtual PlatformServices* platformServices() = 0;
    virtual bool steamActive() const = 0;
    // The platform's text input: a new request of kind (giving up the open
    // one), the open one (null when none), and its holder, through which the
    // title gives the request up.
    virtual TextInputRequest& openTextInput(std::int32_t kind) = 0;
    virtual TextInputRequest* textInput() = 0;
    virtual PendingRequest<TextInputRequest>& pendingTextInput() = 0;
    // Pending transactions on the platform.
    virtual void applyPendingTransactions() = 0;
    virtual TransactionsState pendingTransactionsState() = 0;
    virtual void openStorePage() = 0;
    // The account-recovery web sign-in: its result code.
    virtual std::int32_t recoverAccount(const std::string& name) = 0;

    // Opens an address in the browser (only http and https are opened).
    virtual void openUrl(const std::string& address) = 0;
    // The configured address of a page, empty when none is configured.
    virtual std::string pageAddress(LoginPage page) const = 0;
    // An address of the maker's secure website for a path.
    virtual std::string websiteUrl(std::string_view path) const = 0;

    // The title song at a volume; its volume; its fade out.
    virtual void playTitleSong(std::int32_t volume) = 0;
    virtual void setTitleSongVolume(std::int32_t volume) = 0;
    virtual void fadeOutTitleSong() = 0;
};

}  // namespace mrth::tarnwick
