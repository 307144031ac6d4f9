/*
 * Carries out the window, camera, game view and platform ops of scripts. The UI zoom and the shown
 * flag each live in two places: the render context, when there is one, and a copy outside it.
 * Setters write the copy and also the context if present, while getters prefer the context, so a
 * value set before the context exists can still be read back. Platform requests go through the app
 * context, which may also be absent, and then yield an empty string or null.
 */
#include "tarnwick/morvith3/world/ClientScriptWindowServices.h"

#include <cmath>

#include "platform/AppContext.h"
#include "platform/TimestampText.h"
#include "tarnwick/morvith3/pix/CanvasViewport.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/camera/ViewCamera.h"

namespace mrth::tarnwick {

// The large layout of the mobile-mode client starts at 4.
float ClientScriptWindowServices::defaultUiZoom() const {
    return m_client.mobileMode() ? 4.0f : 1.0f;
}

float ClientScriptWindowServices::aspectRatioLimit() const {
    return m_client.aspectRatioLimit();
}

void ClientScriptWindowServices::setAspectRatioLimit(float limit) {
    m_client.setAspectRatioLimit(limit);
}

void ClientScriptWindowServices::updateWindowMode() {
    m_client.updateWindowMode();
}

bool ClientScriptWindowServices::cameraLocked() const {
    // Any nonzero value of the scripted field counts as locked.
    return m_client.viewCamera().state().scripted != 0;
}

void ClientScriptWindowServices::setCameraAngles(std::int32_t pitch, std::int32_t yaw) {
    m_client.setCameraAngles(pitch, yaw);
}

std::int32_t ClientScriptWindowServices::cameraPitch() const {
    return m_client.cameraPitch();
}

std::int32_t ClientScriptWindowServices::cameraYaw() const {
    return m_client.cameraYaw();
}

std::int32_t ClientScriptWindowServices::cameraFocusHeight() const {
    return m_client.viewCamera().state().focusHeightOffset;
}

void ClientScriptWindowServices::setCameraFocusHeight(std::int32_t height) {
    // Written straight into the camera state, the same field that cameraFocusHeight reads.
    m_client.viewCamera().state().focusHeightOffset = height;
}

void ClientScriptWindowServices::setConnectionCheckCountdown(std::int32_t cycles) {
    m_client.setConnectionCheckCountdown(cycles);
}

// Collects eight values from two owners: the zoom and aspect limits from the game view, the
// distance scales from the camera. Fields named small pair with the members ending in 334, and
// large with those ending in 434.
ScriptViewFields ClientScriptWindowServices::viewFields() const {
    const GameViewState& view = m_client.gameView();
    const CameraState& camera = m_client.viewCamera().state();
    ScriptViewFields fields;
    fields.zoomSmall = view.zoomAt334;
    fields.zoomLarge = view.zoomAt434;
    fields.scaleSmall = camera.distanceScale334;
    fields.scaleLarge = camera.distanceScale434;
    fields.zoomMin = view.minZoom;
    fields.zoomMax = view.maxZoom;
    fields.aspectMin = view.minAspect;
    fields.aspectMax = view.maxAspect;
    return fields;
}

// Stored only: the scene sets its viewport from them every frame.
void ClientScriptWindowServices::setViewFields(const ScriptViewFields& fields) {
    // The exact reverse of viewFields. A script that wants to change one value can read all eight,
    // alter that one and write them back without disturbing the rest.
    GameViewState& view = m_client.gameView();
    CameraState& camera = m_client.viewCamera().state();
    view.zoomAt334 = fields.zoomSmall;
    view.zoomAt434 = fields.zoomLarge;
    camera.distanceScale334 = fields.scaleSmall;
    camera.distanceScale434 = fields.scaleLarge;
    view.minZoom = fields.zoomMin;
    view.maxZoom = fields.zoomMax;
    view.minAspect = fields.aspectMin;
    view.maxAspect = fields.aspectMax;
}

// More than a query: it applies the component's size to the game viewport and then reports the
// view size that results. Without a game view component it returns false and writes neither
// output.
bool ClientScriptWindowServices::measureGameView(std::int32_t& width, std::int32_t& height) {
    const ComponentHandle& component = m_client.gameViewComponent();
    if (!component) return false;
    // Must come before the two reads below, or they would return the size from the previous
    // viewport.
    m_client.setGameViewport(0, 0, component->width, component->height, false);
    width = m_client.gameView().viewWidth;
    height = m_client.gameView().viewHeight;
    return true;
}

ScriptRect ClientScriptWindowServices::gameViewRect() const {
    const Rect& rect = m_client.viewportRect();
    return {rect.x, rect.y, rect.width, rect.height};
}

float ClientScriptWindowServices::uiZoom() const {
    return m_client.hasRenderContext() ? m_client.renderContext().Viewport().Zoom()
                                       : m_client.uiZoom();
}

void ClientScriptWindowServices::setUiZoom(float zoom) {
    // NaN is handled apart because clamp would let it through: every comparison with NaN is false.
    // An infinite zoom needs no such care and ends at MaxZoom.
    const float clamped = std::isnan(zoom)
                              ? CanvasViewport::MinZoom
                              : std::clamp(zoom, CanvasViewport::MinZoom, CanvasViewport::MaxZoom);
    // The context gets the clamped value too, so both places agree and uiZoom returns the same
    // number from either.
    if (m_client.hasRenderContext()) m_client.renderContext().SetZoom(clamped);
    m_client.setUiZoom(clamped);
}

void ClientScriptWindowServices::resizeRootInterface() {
    m_client.resizeRootInterface(false, false);
}

bool ClientScriptWindowServices::uiShown() const {
    // The member answers only while there is no render context.
    return m_client.hasRenderContext() ? m_client.renderContext().IsUiShown() : m_uiShown;
}

void ClientScriptWindowServices::setUiShown(bool shown) {
    // Stored even when a context exists, so the last choice is still known if the context is
    // absent later.
    m_uiShown = shown;
    if (m_client.hasRenderContext()) m_client.renderContext().SetUiShown(shown);
}

void ClientScriptWindowServices::queueSidePanelOpen(std::uint64_t value) {
    m_client.queueSidePanelOpen(value);
}

void ClientScriptWindowServices::queueSidePanelClose(std::int32_t panelId) {
    m_client.queueSidePanelClose(panelId);
}

void ClientScriptWindowServices::queueScreenshot(const std::string& path) {
    // Only queues the path; no picture is taken during this call.
    m_client.screenshots().push(path);
}

TimerScheduler& ClientScriptWindowServices::timers() {
    return m_client.timers();
}

std::string ClientScriptWindowServices::userPicturesFolder() {
    const std::shared_ptr<AppContext> context = m_client.getAppContext();
    // The path is copied into a string of its own while the local shared pointer still holds the
    // context, so the result does not depend on the context afterwards.
    return context ? std::string(context->getPicturesFolderPath().View()) : std::string();
}

std::string ClientScriptWindowServices::timestampText() {
    return GetTimestampText();
}

void ClientScriptWindowServices::startFolderPicker() {
    m_client.startFolderPicker();
}

PlatformServices* ClientScriptWindowServices::platformServices() {
    const std::shared_ptr<AppContext> context = m_client.getAppContext();
    // A borrowed pointer, or null without a context. The local shared pointer ends with this call,
    // so it does not keep the context alive for the caller.
    return context ? context->getPlatformServices() : nullptr;
}

}  // namespace mrth::tarnwick
