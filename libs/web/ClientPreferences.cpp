/*
 * Gives the client's preferences defaults and ranges that depend on the start options, loads their
 * saved values and passes changes on to the host. The constructor registers the script ids and
 * opens the file while no callback is set, so loading does not reach the host. bindCallbacks then
 * sets the callbacks and notifies the items, which brings the host in line with what was loaded.
 * Some callbacks first ask whether the host has the part concerned, such as a scene or a title
 * screen; without it the value is only stored.
 */
#include "web/ClientPreferences.h"

#include <bit>
#include <utility>

#include "web/PreferenceHost.h"

namespace mrth::tarnwick {

namespace {

constexpr std::int32_t DesktopDrawDistance = 40;
constexpr std::int32_t MobileDrawDistance = 25;
constexpr std::int32_t MobileBrightnessOffset = 10;

}  // namespace

// The guard keeps 0 from giving -1 and a negative count, read as unsigned, from giving 31. Above 1
// the level is the bit width less one: 8 has width 4 and gives 3, 6 has width 3 and gives 2.
std::int32_t ClientPreferences::maxAntiAliasingLevel(std::int32_t maxSampleCount) {
    if (maxSampleCount <= 1) return 0;
    return std::bit_width(static_cast<std::uint32_t>(maxSampleCount)) - 1;
}

// Members are built in the order the header declares them, not the order written here. Of the
// items, only those that depend on the options are listed; the others take the initialisers in the
// header.
ClientPreferences::ClientPreferences(Access access, const Options& options, FilePath path)
    : ClientPreferencesBase(access, options.variantWord, std::move(path)),
      m_mobileMode(options.mobileMode),
      m_screenshotPath(*this, "ScreenshotPath", 0, options.picturesFolder),
      m_drawDistance(*this, "DrawDistance", 0,
                     options.mobileMode ? MobileDrawDistance : DesktopDrawDistance, 25, 90),
      m_antiAliasingSampleLevel(*this, "AntiAliasingSampleLevel", 0, 0, 0,
                                maxAntiAliasingLevel(options.maxSampleCount)) {
    PreferenceBinding* const bindings[] = {
        &m_hideUserNameId, &m_muteTitleScreenId, &m_displayFpsId,
        &m_fpsLimitId,     &m_brightnessId,      &m_windowWidthId,
        &m_windowHeightId, &m_windowTopmostId,   &m_defaultWorldIdId,
        &m_drawDistanceId, &m_uiQualityId,       &m_displayBuildInfoId,
        &m_fullscreenId,   &m_masterVolumeId,    &m_antiAliasingSampleLevelId,
    };
    for (PreferenceBinding* binding : bindings) registerBinding(*binding);
    open();
}

void ClientPreferences::bindCallbacks(PreferenceHost& host) {
    const auto windowMode = [&host](const std::int32_t&) { host.updateWindowMode(); };
    m_windowMode.setCallback(windowMode);
    m_windowWidth.setCallback(windowMode);
    m_windowHeight.setCallback(windowMode);
    m_windowTopmost.setCallback([&host](const bool& topmost) { host.requestTopmost(topmost); });
    m_brightness.setCallback([&host](const std::int32_t&) { host.applyBrightness(); });
    m_uiQuality.setCallback([&host](const std::int32_t&) {
        if (host.hasSoftwareRenderContext()) host.applyUiQuality();
    });
    m_fpsLimit.setCallback([&host](const std::int32_t& limit) {
        if (host.hasSoftwareRenderContext()) host.setFrameRateLimits(limit, limit);
    });
    m_muteTitleScreen.setCallback([this, &host](const bool& muted) {
        // Unmuting returns to the title volume as it is at that moment, which is why the set
        // itself is captured.
        if (host.isTitleScreenActive()) host.setMusicVolume(muted ? 0 : m_titleVolume.value());
    });
    m_titleVolume.setCallback([&host](const std::int32_t& volume) {
        if (host.isTitleScreenActive() && host.hasMusicPlayer()) host.setMusicVolume(volume);
    });
    m_drawDistance.setCallback([&host](const std::int32_t&) {
        if (host.hasScene()) host.applyDrawDistance();
    });
    m_fullscreen.setCallback([&host](const bool& fullscreen) {
        // Ask only for a change: against the request still waiting, else the window.
        bool pending = false;
        // While a request for fullscreen waits, true asks for nothing and false asks to go back,
        // whatever the window shows now.
        const bool current = host.pendingFullscreen(pending) ? pending : host.isFullscreen();
        if (fullscreen != current) host.requestFullscreen(fullscreen);
    });
    m_antiAliasingSampleLevel.setCallback(
        [&host](const std::int32_t& level) { host.requestAntiAliasingLevel(level); });
    m_masterVolume.setCallback([&host](const std::int32_t&) { host.onMusicVolumeChanged(); });

    // Must follow every setCallback above, or an item's loaded value would not reach the host
    // until its next change.
    forEach([](Preference& item) { item.notify(); });
}

void ClientPreferences::setRememberedName(std::string_view name) {
    static_cast<void>(m_cachedUserName.set(std::string(name), Notify::Yes));
}

void ClientPreferences::setScreenshotPath(std::string_view folder) {
    static_cast<void>(m_screenshotPath.set(std::string(folder), Notify::Yes));
}

void ClientPreferences::storeWindowSize(std::int32_t width, std::int32_t height) {
    static_cast<void>(m_windowWidth.set(width, Notify::No));
    static_cast<void>(m_windowHeight.set(height, Notify::No));
}

// A higher brightness gives a smaller exponent: the default 55 gives 45 * 0.005 + 0.5 = 0.725, and
// 0.675 in mobile mode. The sum is not clamped, so 100 in mobile mode counts as 110 and gives
// 0.45.
float ClientPreferences::brightnessExponent() {
    const std::int32_t brightness =
        m_brightness.value() + (m_mobileMode ? MobileBrightnessOffset : 0);
    return static_cast<float>((100 - brightness) * 0.005 + 0.5);
}

}  // namespace mrth::tarnwick
