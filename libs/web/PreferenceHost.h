#pragma once
// What the change callbacks of the client and game preferences act on: the
// game client's own updates and the neighbours it holds (renderer object,
// software render context, application, title screen, music player, scene,
// right-click menu). The game client implements it; each neighbour that may
// be absent answers whether it exists now, and the callbacks ask each time.
// Called on the logic thread only.

#include <cstdint>

namespace mrth::tarnwick {

class PreferenceHost {
public:
    virtual ~PreferenceHost() = default;

    // The game client: recomputes the window mode, canvas and content size
    // from WindowMode, WindowWidth and WindowHeight.
    virtual void updateWindowMode() = 0;
    // The game client: applies the brightness exponent when it changed.
    virtual void applyBrightness() = 0;
    // The game client: MasterVolume or MidiVolume changed.
    virtual void onMusicVolumeChanged() = 0;

    // The renderer object's window request, applied by the main thread: each
    // sets its value with its change bit.
    virtual void requestTopmost(bool topmost) = 0;
    virtual void requestFullscreen(bool fullscreen) = 0;
    virtual void requestAntiAliasingLevel(std::int32_t level) = 0;
    // The full-screen value of a request not applied yet; false when none is pending.
    virtual bool pendingFullscreen(bool& fullscreen) const = 0;
    // Whether the window is full-screen now.
    virtual bool isFullscreen() const = 0;

    // The game client's software render context; the game client: hands
    // UIQuality to its canvas viewport.
    virtual bool hasSoftwareRenderContext() const = 0;
    virtual void applyUiQuality() = 0;

    // The application's frame-rate limits in frames per second (0: no pacing).
    virtual void setFrameRateLimits(std::int32_t focused, std::int32_t unfocused) = 0;

    // True while the title screen is active.
    virtual bool isTitleScreenActive() const = 0;

    // The music player, and the music volume (kept for the next song when
    // nothing plays).
    virtual bool hasMusicPlayer() const = 0;
    virtual void setMusicVolume(std::int32_t volume) = 0;

    // The scene; the game client: hands DrawDistance to the scene.
    virtual bool hasScene() const = 0;
    virtual void applyDrawDistance() = 0;

    // The right-click menu and its style index.
    virtual bool hasMiniMenu() const = 0;
    virtual void setMenuStyle(std::int32_t style) = 0;
};

}  // namespace mrth::tarnwick
