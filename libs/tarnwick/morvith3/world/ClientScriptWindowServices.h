#pragma once
// The client's side of the window, camera, account and view op groups:
// the window mode update, the camera, the game view's zoom fields and
// measure, the render context's UI zoom and shown flag, side panels, the
// screenshot queue, timers, the pictures folder, the folder picker and the
// platform services.
//
// Logic thread only.

#include <cstdint>
#include <string>

#include "tarnwick/morvith3/script/ScriptWindowServices.h"

namespace mrth::tarnwick {

class Client;

class ClientScriptWindowServices final : public ScriptWindowServices {
public:
    explicit ClientScriptWindowServices(Client& client) : m_client(client) {}

    float aspectRatioLimit() const override;
    void setAspectRatioLimit(float limit) override;
    void updateWindowMode() override;
    bool cameraLocked() const override;
    void setCameraAngles(std::int32_t pitch, std::int32_t yaw) override;
    std::int32_t cameraPitch() const override;
    std::int32_t cameraYaw() const override;
    std::int32_t cameraFocusHeight() const override;
    void setCameraFocusHeight(std::int32_t height) override;
    void setConnectionCheckCountdown(std::int32_t cycles) override;
    ScriptViewFields viewFields() const override;
    void setViewFields(const ScriptViewFields& fields) override;
    bool measureGameView(std::int32_t& width, std::int32_t& height) override;
    ScriptRect gameViewRect() const override;
    float uiZoom() const override;
    void setUiZoom(float zoom) override;
    float defaultUiZoom() const override;
    void resizeRootInterface() override;
    bool uiShown() const override;
    void setUiShown(bool shown) override;
    void queueSidePanelOpen(std::uint64_t value) override;
    void queueSidePanelClose(std::int32_t panelId) override;
    void queueScreenshot(const std::string& path) override;
    TimerScheduler& timers() override;
    std::string userPicturesFolder() override;
    std::string timestampText() override;
    void startFolderPicker() override;
    PlatformServices* platformServices() override;

private:
    Client& m_client;
    // Kept when there is no render context yet.
    bool m_uiShown = true;
};

}  // namespace mrth::tarnwick
