/*
 * Lets a test see what a change of a preference asks of the client around it. Methods that act
 * append to one list, which take() hands over and empties, while the const queries answer from
 * public fields and leave no entry. The test sets those fields before it makes the change it wants
 * to watch.
 */
#pragma once
// A preference host that records each call as a line of text, with switches
// for the neighbours that may be absent.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/StringUtils.h"
#include "web/PreferenceHost.h"

namespace mrth::tarnwick {

class RecordingPreferenceHost final : public PreferenceHost {
public:
    void updateWindowMode() override { record("updateWindowMode"); }
    void applyBrightness() override { record("applyBrightness"); }
    void onMusicVolumeChanged() override { record("onMusicVolumeChanged"); }
    void requestTopmost(bool topmost) override { record("requestTopmost", topmost); }
    // Besides the entry in the list, the wish is kept for pendingFullscreen. The field behind
    // isFullscreen stays as it was, and nothing here clears the wish again: a test resets it to
    // play the part of applying it.
    void requestFullscreen(bool fullscreen) override {
        record("requestFullscreen", fullscreen);
        pending = fullscreen;
    }
    void requestAntiAliasingLevel(std::int32_t level) override {
        record("requestAntiAliasingLevel", level);
    }
    // Without a pending request the output argument is left untouched, so a caller may read it
    // only after true.
    bool pendingFullscreen(bool& fullscreen) const override {
        if (!pending) return false;
        fullscreen = *pending;
        return true;
    }
    bool isFullscreen() const override { return fullscreenNow; }
    bool hasSoftwareRenderContext() const override { return softwareRenderContext; }
    void applyUiQuality() override { record("applyUiQuality"); }
    void setFrameRateLimits(std::int32_t focused, std::int32_t unfocused) override {
        calls.push_back(MakeFormatted("setFrameRateLimits %d %d", focused, unfocused));
    }
    bool isTitleScreenActive() const override { return titleScreen; }
    bool hasMusicPlayer() const override { return musicPlayer; }
    void setMusicVolume(std::int32_t volume) override { record("setMusicVolume", volume); }
    bool hasScene() const override { return scene; }
    void applyDrawDistance() override { record("applyDrawDistance"); }
    bool hasMiniMenu() const override { return miniMenu; }
    void setMenuStyle(std::int32_t style) override { record("setMenuStyle", style); }

    // Every call since the last take, in order.
    std::vector<std::string> take() { return std::exchange(calls, {}); }

    bool softwareRenderContext = true;
    bool titleScreen = true;
    bool musicPlayer = true;
    bool scene = true;
    bool miniMenu = true;
    bool fullscreenNow = false;
    std::optional<bool> pending;  // the request the main thread has not applied
    std::vector<std::string> calls;

private:
    void record(const char* call) { calls.emplace_back(call); }
    // Takes bool arguments too, which turn into 0 or 1: requestTopmost(true) is recorded as
    // "requestTopmost 1".
    void record(const char* call, int value) {
        calls.push_back(MakeFormatted("%s %d", call, value));
    }
};

}  // namespace mrth::tarnwick
