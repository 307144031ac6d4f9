#pragma once
// What the window, camera, account and view op groups (5100-6299) need of
// the game client: the window's aspect limit and mode update, the camera
// angles and focus height, the view's zoom fields and measure, the UI zoom
// and its shown flag, side panels, the screenshot queue, the client's
// timers, the pictures folder, the folder picker and the platform services.
// The client implements it; NullScriptWindowServices keeps what is set for
// a VM without a client (fuzzing, benchmarks).
//
// Logic thread only.

#include <cstdint>
#include <string>

#include "core/TimerScheduler.h"

namespace mrth {
class PlatformServices;
}

namespace mrth::tarnwick {

// The view's zoom settings, 16 bits each as the view keeps them.
struct ScriptViewFields {
    std::int16_t zoomSmall = 256;
    std::int16_t zoomLarge = 205;
    std::int16_t scaleSmall = 256;
    std::int16_t scaleLarge = 320;
    std::int16_t zoomMin = 1;
    std::int16_t zoomMax = 32767;
    std::int16_t aspectMin = 1;
    std::int16_t aspectMax = 32767;
};

struct ScriptRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

class ScriptWindowServices {
public:
    static constexpr float DefaultAspectRatioLimit = 1.77778f;

    virtual ~ScriptWindowServices() = default;

    // --- Window ---
    virtual float aspectRatioLimit() const = 0;
    virtual void setAspectRatioLimit(float limit) = 0;
    virtual void updateWindowMode() = 0;

    // --- Camera ---
    // While the server holds the camera, scripts do not turn it.
    virtual bool cameraLocked() const = 0;
    // Pitch and yaw at once; the turn speed stops.
    virtual void setCameraAngles(std::int32_t pitch, std::int32_t yaw) = 0;
    virtual std::int32_t cameraPitch() const = 0;
    virtual std::int32_t cameraYaw() const = 0;
    virtual std::int32_t cameraFocusHeight() const = 0;
    virtual void setCameraFocusHeight(std::int32_t height) = 0;
    // The connection check waits this many cycles.
    virtual void setConnectionCheckCountdown(std::int32_t cycles) = 0;

    // --- View ---
    virtual ScriptViewFields viewFields() const = 0;
    virtual void setViewFields(const ScriptViewFields& fields) = 0;
    // Lays the view out over the game-view component and answers the view
    // it computed; false without that component.
    virtual bool measureGameView(std::int32_t& width, std::int32_t& height) = 0;
    // The 3D view in canvas pixels.
    virtual ScriptRect gameViewRect() const = 0;
    virtual float uiZoom() const = 0;
    // Clamped to 1..5 by the render context.
    virtual void setUiZoom(float zoom) = 0;
    virtual float defaultUiZoom() const = 0;
    virtual void resizeRootInterface() = 0;
    virtual bool uiShown() const = 0;
    virtual void setUiShown(bool shown) = 0;
    virtual void queueSidePanelOpen(std::uint64_t value) = 0;
    virtual void queueSidePanelClose(std::int32_t panelId) = 0;

    // --- Screenshots, timers, folders ---
    // The next presented frame goes to path as PNG.
    virtual void queueScreenshot(const std::string& path) = 0;
    virtual TimerScheduler& timers() = 0;
    // The user's pictures folder ("ScreenshotPath"'s default); empty when
    // unknown.
    virtual std::string userPicturesFolder() = 0;
    // The local time for file names.
    virtual std::string timestampText() = 0;
    // Starts the folder picker unless one is running; the client stores
    // the chosen folder.
    virtual void startFolderPicker() = 0;

    // --- Platform ---
    // Null before the client made them.
    virtual PlatformServices* platformServices() = 0;
};

// No client: values are kept, nothing is shown, queued or opened.
class NullScriptWindowServices final : public ScriptWindowServices {
public:
    float aspectRatioLimit() const override { return m_aspect; }
    void setAspectRatioLimit(float limit) override { m_aspect = limit; }
    void updateWindowMode() override {}
    bool cameraLocked() const override { return false; }
    void setCameraAngles(std::int32_t pitch, std::int32_t yaw) override {
        m_pitch = pitch;
        m_yaw = yaw;
    }
    std::int32_t cameraPitch() const override { return m_pitch; }
    std::int32_t cameraYaw() const override { return m_yaw; }
    std::int32_t cameraFocusHeight() const override { return m_focusHeight; }
    void setCameraFocusHeight(std::int32_t height) override { m_focusHeight = height; }
    void setConnectionCheckCountdown(std::int32_t) override {}
    ScriptViewFields viewFields() const override { return m_view; }
    void setViewFields(const ScriptViewFields& fields) override { m_view = fields; }
    bool measureGameView(std::int32_t&, std::int32_t&) override { return false; }
    ScriptRect gameViewRect() const override { return {}; }
    float uiZoom() const override { return m_zoom; }
    void setUiZoom(float zoom) override {
        m_zoom = zoom >= 1.0f ? (zoom <= 5.0f ? zoom : 5.0f) : 1.0f;
    }
    float defaultUiZoom() const override { return 1.0f; }
    void resizeRootInterface() override {}
    bool uiShown() const override { return m_uiShown; }
    void setUiShown(bool shown) override { m_uiShown = shown; }
    void queueSidePanelOpen(std::uint64_t) override {}
    void queueSidePanelClose(std::int32_t) override {}
    void queueScreenshot(const std::string&) override {}
    TimerScheduler& timers() override { return m_timers; }
    std::string userPicturesFolder() override { return {}; }
    std::string timestampText() override { return {}; }
    void startFolderPicker() override {}
    PlatformServices* platformServices() override { return nullptr; }

private:
    float m_aspect = DefaultAspectRatioLimit;
    std::int32_t m_pitch = 128;
    std::int32_t m_yaw = 0;
    std::int32_t m_focusHeight = 50;
    ScriptViewFields m_view;
    float m_zoom = 1.0f;
    bool m_uiShown = true;
    TimerScheduler m_timers;
};

}  // namespace mrth::tarnwick
