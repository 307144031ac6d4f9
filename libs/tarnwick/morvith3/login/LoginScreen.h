#pragma once
// The title and login screen: one state record held by the game client,
// driven once per tick by update and once per frame by draw, with keyboard
// and pointer input kept between ticks by its TitleScreenInput. It picks
// the sign-in method, takes the typed name, password, authenticator code
// or date of birth, answers the login replies' screens and hands the login
// to the login state machine by choosing the credentials and the game
// state.
//
// Logic thread.
//
// LoginScreen.cpp          lifetime, assets, helpers, gates
// LoginScreen_Input.cpp    typed characters, Backspace, the date of birth
// LoginScreen_Update.cpp   the tick: bottom bar and the state table
// LoginScreen_Draw.cpp     the frame and its hit rectangles

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Rect.h"
#include "tarnwick/morvith3/config/SpriteArchiveLoaders.h"
#include "tarnwick/morvith3/login/LoginScreenHost.h"
#include "tarnwick/morvith3/login/TitleBackdrop.h"
#include "tarnwick/morvith3/login/TitleLoadingScreen.h"
#include "tarnwick/morvith3/login/TitleScreenInput.h"

namespace mrth::tarnwick {

class Archive;
class Font;
class IndexedSprite;
class PixToolkit;
class Sprite;
class TitleFlame;
class WorldSelectView;

// The three fonts the title draws with; any may be null while loading.
struct LoginFonts {
    const Font* bold12 = nullptr;
    const Font* plain11 = nullptr;
    const Font* plain12 = nullptr;
};

// The images the title loads and releases.
struct LoginImages {
    std::shared_ptr<Sprite> background;
    std::shared_ptr<Sprite> mirroredBackground;
    std::shared_ptr<IndexedSprite> logo;
    std::shared_ptr<IndexedSprite> box;
    std::shared_ptr<IndexedSprite> button;
    std::shared_ptr<IndexedSprite> largeButton;
    std::shared_ptr<IndexedSprite> playNowText;
    std::shared_ptr<IndexedSprite> wideButton;
    IndexedSpriteArray loginIcons;
    IndexedSpriteArray mute;
    // Off, on, off pressed, on pressed.
    std::array<std::shared_ptr<IndexedSprite>, 4> radio;
    IndexedSpriteArray slider;
    bool sliderLoaded = false;
    std::shared_ptr<IndexedSprite> worldButton;
};

class LoginScreen {
public:
    // Login-screen states.
    enum : std::int32_t {
        StartState = 0,
        WorldWarningState = 1,
        LoginFormState = 2,
        InvalidCredentialsState = 3,
        AuthenticatorState = 4,
        RecoveryState = 5,
        MessageBackState = 6,
        DateOfBirthState = 7,
        TermsMessageState = 8,
        TryAgainState = 9,
        TermsState = 12,
        TermsRefusedState = 13,
        AccountLockedState = 14,
        PendingTransactionsState = 16,
        ApplyingState = 17,
        AppliedState = 18,
        RetryTransactionsState = 19,
        SubmittingState = 20,
        UpdateRequiredState = 22,
        MessageOkState = 24,
        CheckingSteamState = 25,
        SteamWelcomeState = 26,
        ConnectingSteamState = 27,
        SteamWarningState = 28,
        SteamMissingState = 29,
        WaitingForWindowState = 31,
        DateOfBirthNotSetState = 33,
    };
    // Game states the title acts in.
    static constexpr std::int32_t GameStateLoading = 5;
    static constexpr std::int32_t GameStateTitle = 10;
    static constexpr std::int32_t GameStateAuthenticator = 11;
    static constexpr std::int32_t GameStateLoggingIn = 20;
    static constexpr std::int32_t GameStateWorldHop = 45;
    static constexpr std::int32_t GameStateWorldTransfer = 50;

    // Platform text-input kinds.
    static constexpr std::int32_t LoginTextInput = 0;
    static constexpr std::int32_t AuthenticatorTextInput = 1;
    static constexpr std::int32_t RecoveryTextInput = 3;
    static constexpr std::int32_t BirthTextInput = 4;

    static constexpr std::size_t MaxUserNameBytes = 320;
    static constexpr std::size_t MaxPasswordBytes = 20;
    static constexpr std::size_t AuthenticatorDigits = 6;
    static constexpr std::size_t BirthBoxes = 8;
    static constexpr std::int32_t UnderAgeBirthDays = 0x7FFFFF;
    static constexpr std::int32_t NoAction = -1;
    static constexpr std::int32_t SteamSignInAction = 5;
    static constexpr std::int32_t SteamTimeoutSeconds = 10;
    // The credentials' account value after a Steam sign-in.
    static constexpr std::int32_t SteamAccountValue = -1000;
    static constexpr std::int32_t MethodPassword = 1;
    static constexpr std::int32_t MethodSteam = 2;
    static constexpr std::int32_t TitleWidth = 765;
    static constexpr std::int32_t TitleHeight = 503;
    static constexpr std::int32_t BoxTop = 171;
    // World flags that need the warning.
    static constexpr std::int32_t BetaFlag = 0x2000000;
    static constexpr std::int32_t PvpFlag = 4;
    static constexpr std::int32_t HighRiskFlag = 0x400;

    explicit LoginScreen(LoginScreenHost& host);
    ~LoginScreen();
    LoginScreen(const LoginScreen&) = delete;
    LoginScreen& operator=(const LoginScreen&) = delete;

    // --- lifetime (LoginScreen.cpp) ---
    // Archives may be null (nothing of them loads).
    void loadAssets(Archive* titleArchive, Archive* spriteArchive, bool clearCredentials,
                    std::int32_t requestedState);
    void unloadAssets();
    // Entering the world-hop wait: the next ticks replay the last sign-in.
    void enterWorldHop();
    // The logo for a world of these flags; kept archives only.
    void loadLogo(std::int32_t worldFlags);
    void setWorldFlags(bool warningShown, bool defaultWorldChecked);
    void setWorldSelect(WorldSelectView* view) { m_worldSelect = view; }
    // What draw shows changes with the time, not only with the ticks: the
    // opening (until it has run) and the world-select screen.
    bool drawsWithTime() const;
    // The flame effect the title draws; null for none.
    void setFlame(std::shared_ptr<TitleFlame> flame) { m_flame = std::move(flame); }
    const std::shared_ptr<TitleFlame>& flame() const { return m_flame; }
    LoginImages& images() { return m_images; }
    TitleLoadingScreen& loadingScreen() { return m_loadingScreen; }

    // --- the tick and the frame ---
    void update();
    void draw(PixToolkit& toolkit, const LoginFonts& fonts, std::uint32_t loadingPercent,
              std::string_view loadingText);

    // --- typed input (LoginScreen_Input.cpp) ---
    void onKeyTyped(std::uint16_t character);
    void onBackspace();
    void setFocus(std::int32_t field);
    void focusField(std::int32_t field);
    static bool isUserNameCharacter(std::uint16_t character);
    // A typed unit as its code page 1252 byte; -1 when the password refuses it.
    static std::int32_t passwordByte(std::uint16_t character);

    // --- helpers ---
    void setMessage(std::string_view line1, std::string_view line2, std::string_view line3);
    void setMessage(const std::array<std::string_view, 3>& lines);
    void resetToLogin(bool clear);
    std::int32_t initialState();
    void showLoginForm(bool clearPassword);
    void showRecovery();
    void connect(bool resume);
    void submitPassword();
    // The gates: true when the action may run now.
    bool showWorldWarning(std::int32_t action);
    bool checkTerms(std::int32_t action);
    void runPendingAction();
    void startSteamSignIn(std::int32_t choice);
    // The notice after a refusal: 0 offence, 1 locked, 2 unpaid balance.
    void showNoticePage(std::int32_t kind);
    void showPendingTransactions();
    // Validates the date boxes; true when valid (birthDays then set).
    bool validateBirthDate();

    // The record.
    std::int32_t state = StartState;
    std::array<std::string, 3> messageLines;
    std::string warningTitle;
    std::string userName;  // code page 1252
    std::string password;  // code page 1252; never logged
    std::string authenticatorCode;
    std::array<std::string, BirthBoxes> birthDigits;
    std::int32_t birthCursor = 0;
    std::int32_t birthDays = 0;
    bool birthSubmitted = false;
    std::int32_t focusedField = 0;
    std::int32_t loginMethod = MethodPassword;
    std::int32_t pendingAction = NoAction;
    std::int32_t steamChoice = 1;
    std::int32_t recoverKind = 0;
    std::int32_t troubleLinkMode = 1;
    bool trustDevice = true;
    bool worldWarningShown = false;
    bool autoRelogin = false;
    bool assetsLoaded = false;
    bool defaultWorldChecked = false;
    bool fullscreenChecked = false;
    bool defaultWorldPressed = false;
    bool fullscreenPressed = false;
    bool rememberPressed = false;
    bool hidePressed = false;
    std::int32_t titleLeft = 0;
    std::int32_t checkBoxWidth = 0;
    std::int32_t checkBoxHeight = 0;
    std::array<Rect, 3> linkRects{};     // terms, privacy, launcher download
    Rect licenceLinkRect{};              // the long link line's licence; width 0 without
    std::array<Rect, 2> troubleRects{};  // login form's link, "Still having trouble..."
    bool troubleRectsMeasured = false;
    std::array<Rect, 2> steamRects{};
    std::array<Rect, 3> termsRects{};  // terms, privacy, licence words of state 12
    std::vector<Rect> sliderRects;
    std::int64_t revealStart = -1;
    std::int64_t revealEnd = -1;
    std::int64_t appliedSinceMs = -1;  // state 18's first tick
    std::int64_t steamCheckStartMs = -1;

    std::int32_t boxLeft() const { return titleLeft + 202; }
    std::int32_t centreX() const { return titleLeft + 382; }
    // B: the canvas height over the zoom, at most the background's height.
    std::int32_t bottom() const;

    // The yellow caret while the 40-cycle blink is on, else nothing.
    std::string caretText() const;
    // One star per password byte, as many as fit in the field.
    std::string passwordStars(const Font* font) const;

    // The world button's lower line: what the world list is doing.
    std::string_view worldButtonLine() const;
    // The bottom bar's link line: its long form, with the licence, while a
    // licence page is configured; else the short form.
    std::string linkLine() const;

    TitleScreenInput& input() { return m_input; }
    LoginScreenHost& host() { return m_host; }

private:
    // LoginScreen_Update.cpp
    bool handleBottomBar(std::int32_t x, std::int32_t y, bool clicked);
    // The login box's reference points and this tick's click, as the state
    // handlers read them.
    struct TickPlace {
        std::int32_t x0;
        std::int32_t cx;
        std::int32_t y0;
        bool click;
        std::int32_t x;
        std::int32_t y;
    };
    TickPlace tickPlace(const TitleScreenInput::Taken& in) const;
    void updateState(const TitleScreenInput::Taken& in);
    bool updateSteamStates(const TitleScreenInput::Taken& in);
    void updateLoginForm(const TitleScreenInput::Taken& in);
    void updateDateOfBirth(const TitleScreenInput::Taken& in);
    void updateNotice(const TitleScreenInput::Taken& in);
    void leaveAutoRelogin();
    void submitLoginForm();
    void submitAuthenticator();
    void submitRecovery();
    void openPage(LoginPage page);
    void openWebsitePath(std::string_view path);
    void retryWorldSelect();
    void openRequestedWorldSelect();
    void openLoginTextInput();
    void refocusAfterHide();

    // LoginScreen_Draw.cpp
    void drawBox(PixToolkit& toolkit, const LoginFonts& fonts);
    void drawBottomBar(PixToolkit& toolkit, const LoginFonts& fonts);
    void drawButton(PixToolkit& toolkit, const Font* font, std::int32_t x, std::int32_t y,
                    std::string_view caption);
    void drawCheckBox(PixToolkit& toolkit, std::int32_t x, std::int32_t y, bool ticked,
                      bool pressed);
    std::string shownName(const Font* font, std::int32_t maxWidth, bool fromFront) const;

    LoginScreenHost& m_host;
    TitleScreenInput m_input;
    LoginImages m_images;
    TitleLoadingScreen m_loadingScreen;
    std::shared_ptr<TitleFlame> m_flame;
    TitleBackdrop m_backdrop;
    WorldSelectView* m_worldSelect = nullptr;
    Archive* m_spriteArchive = nullptr;
    bool m_worldListRequested = false;
};

}  // namespace mrth::tarnwick
