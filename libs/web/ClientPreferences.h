#pragma once
// The client preferences of the installation: window, display, sound and
// login-screen settings, saved in preferences_client.dat (see
// ClientPreferencesBase for the file). The restricted set is built while the
// start arguments are read, for the saved window placement; the client's init
// replaces it with the full set and binds the callbacks. Logic thread only
// (the restricted set: the main thread, before the logic thread starts).

#include <cstdint>
#include <string>
#include <string_view>

#include "web/ClientPreferencesBase.h"
#include "web/PreferenceBinding.h"
#include "web/PreferenceKinds.h"

namespace mrth::tarnwick {

class PreferenceHost;

class ClientPreferences final : public ClientPreferencesBase {
public:
    // What the defaults and ranges depend on.
    struct Options {
        std::string variantWord;          // the client's game-variant word (older file names)
        std::string picturesFolder;       // ScreenshotPath's default; empty when unknown
        bool mobileMode = false;          // the client's mobile-mode flag
        std::int32_t maxSampleCount = 1;  // the render device's maximum sample count
    };

    // Builds the 24 items and 15 bindings, then opens the file.
    ClientPreferences(Access access, const Options& options, FilePath path = defaultPath());

    // Sets the change callbacks, then runs each item's callback once with
    // its value, in name order. host outlives the set.
    void bindCallbacks(PreferenceHost& host);

    // The login name to remember / the folder the folder picker chose (notifying).
    void setRememberedName(std::string_view name);
    void setScreenshotPath(std::string_view folder);
    // A resize of the window: the new client size is stored without the
    // change callbacks, so it does not run the window-mode update.
    void storeWindowSize(std::int32_t width, std::int32_t height);
    // (100 - (Brightness, + 10 in mobile mode)) * 0.005 + 0.5.
    float brightnessExponent();

    BoolPreference& hideUserName() { return m_hideUserName; }
    WindowModePreference& windowMode() { return m_windowMode; }
    ChoicePreference& uiQuality() { return m_uiQuality; }
    BoolPreference& muteTitleScreen() { return m_muteTitleScreen; }
    BoolPreference& displayFps() { return m_displayFps; }
    RangedIntPreference& fpsLimit() { return m_fpsLimit; }
    RangedIntPreference& brightness() { return m_brightness; }
    StringPreference& screenshotPath() { return m_screenshotPath; }
    StringPreference& cachedUserName() { return m_cachedUserName; }
    IntPreference& lastWorldId() { return m_lastWorldId; }
    IntPreference& defaultWorldId() { return m_defaultWorldId; }
    RangedIntPreference& windowWidth() { return m_windowWidth; }
    RangedIntPreference& windowHeight() { return m_windowHeight; }
    BoolPreference& windowTopmost() { return m_windowTopmost; }
    RangedIntPreference& drawDistance() { return m_drawDistance; }
    BlobPreference& windowSavedPosition() { return m_windowSavedPosition; }
    IntPreference& termsAndPrivacy() { return m_termsAndPrivacy; }
    BoolPreference& displayBuildInfo() { return m_displayBuildInfo; }
    IntPreference& sideBarsWidth() { return m_sideBarsWidth; }
    BoolPreference& fullscreen() { return m_fullscreen; }
    RangedIntPreference& titleVolume() { return m_titleVolume; }
    RangedIntPreference& antiAliasingSampleLevel() { return m_antiAliasingSampleLevel; }
    ChoicePreference& hapticFeedbackStrength() { return m_hapticFeedbackStrength; }
    RangedIntPreference& masterVolume() { return m_masterVolume; }

    // Console flags of the items the console neither sets nor shows.
    static constexpr std::int32_t ConsoleOff =
        Preference::ConsoleCannotSet | Preference::ConsoleHidden;
    static constexpr std::int32_t MaxInt = 2147483647;

    // 0 .. the base-2 logarithm of the sample count, truncated (0 for 1 or less).
    static std::int32_t maxAntiAliasingLevel(std::int32_t maxSampleCount);

private:
    bool m_mobileMode;

    // In the order they are built.
    BoolPreference m_hideUserName{*this, "HideUserName", 0, false};
    WindowModePreference m_windowMode{*this, "WindowMode", 0, 2};
    ChoicePreference m_uiQuality{*this, "UIQuality", 0, 2};
    BoolPreference m_muteTitleScreen{*this, "MuteTitleScreen", 0, false};
    BoolPreference m_displayFps{*this, "DisplayFps", 0, false};
    RangedIntPreference m_fpsLimit{*this, "FpsLimit", 0, 0, 0, MaxInt};
    RangedIntPreference m_brightness{*this, "Brightness", 0, 55, 0, 100};
    StringPreference m_screenshotPath;
    StringPreference m_cachedUserName{*this, "CachedUserName", ConsoleOff, ""};
    IntPreference m_lastWorldId{*this, "LastWorldId", ConsoleOff, 0};
    IntPreference m_defaultWorldId{*this, "DefaultWorldId", ConsoleOff, -1};
    RangedIntPreference m_windowWidth{*this, "WindowWidth", 0, 800, 765, MaxInt};
    RangedIntPreference m_windowHeight{*this, "WindowHeight", 0, 600, 503, MaxInt};
    BoolPreference m_windowTopmost{*this, "WindowTopmost", 0, false};
    RangedIntPreference m_drawDistance;
    BlobPreference m_windowSavedPosition{*this, WindowSavedPositionKey, ConsoleOff};
    IntPreference m_termsAndPrivacy{*this, "TermsAndPrivacy", ConsoleOff, -1};
    BoolPreference m_displayBuildInfo{*this, "DisplayBuildInfo", 0, false};
    IntPreference m_sideBarsWidth{*this, "SideBarsWidth", 0, 0};
    BoolPreference m_fullscreen{*this, "Fullscreen", 0, false};
    RangedIntPreference m_titleVolume{*this, "TitleVolume", 0, 25, 0, 100};
    RangedIntPreference m_antiAliasingSampleLevel;
    ChoicePreference m_hapticFeedbackStrength{*this, "HapticFeedbackStrength", 0, 0};
    RangedIntPreference m_masterVolume{*this, "MasterVolume", 0, 100, 0, 100};

    // The script ids.
    BoolBinding m_hideUserNameId{2, m_hideUserName};
    BoolBinding m_muteTitleScreenId{3, m_muteTitleScreen};
    BoolBinding m_displayFpsId{4, m_displayFps};
    IntBinding m_fpsLimitId{5, m_fpsLimit};
    IntBinding m_brightnessId{6, m_brightness};
    IntBinding m_windowWidthId{10, m_windowWidth};
    IntBinding m_windowHeightId{11, m_windowHeight};
    BoolBinding m_windowTopmostId{12, m_windowTopmost};
    IntBinding m_defaultWorldIdId{13, m_defaultWorldId};
    IntBinding m_drawDistanceId{14, m_drawDistance};
    ChoiceBinding m_uiQualityId{15, m_uiQuality};
    BoolBinding m_displayBuildInfoId{16, m_displayBuildInfo};
    BoolBinding m_fullscreenId{17, m_fullscreen};
    IntBinding m_masterVolumeId{19, m_masterVolume};
    IntBinding m_antiAliasingSampleLevelId{20, m_antiAliasingSampleLevel};
};

}  // namespace mrth::tarnwick
