// The right-click menu as the client holds it: its host (keys, viewport,
// listeners run at once, redraws, haptics, preferences, cross sprites) and
// its creation in the loading stages.
#include <algorithm>

#include "tarnwick/morvith3/config/SpriteArchiveLoaders.h"
#include "tarnwick/morvith3/interface/InterfaceUpdates.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/script/ScriptEvent.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "tarnwick/morvith3/world/PointerEventServices.h"
#include "web/GamePreferences.h"

namespace mrth::tarnwick {

namespace {

constexpr std::int32_t SpriteArchive = 8;
// The preferred font; createMiniMenu falls back to font 0 when this one is not available.
constexpr std::size_t MenuFont = 1;

}  // namespace

// Holds only the client reference, so the client must outlive it. The preference getters cope with
// missing preferences in two ways: the header counts as shown, while the haptic options count as
// off.
class Client::MenuHost final : public MiniMenuHost {
public:
    explicit MenuHost(Client& client) : m_client(client) {}

    bool isShiftHeld() const override {
        return m_client.m_pointerEventServices->isKeyHeld(PointerEventServices::ShiftKey);
    }
    Rect viewportBounds() const override { return m_client.getViewportRect(); }
    // A negative child means the component itself. With child 0 the lookup goes to the child at 0,
    // while -1 goes to the plain component lookup.
    ComponentHandle findComponent(std::int32_t id, std::int32_t child) override {
        return child >= 0 ? m_client.getComponentChild(id, child) : m_client.getComponent(id);
    }
    // Builds the event and runs it before returning, so its effects are in place when the menu
    // continues. A null component or an empty listener ends the call without running a script.
    void runListenersNow(const ComponentHandle& component, Listener which) override {
        if (!component || component->listener(which).empty()) return;
        ScriptEvent event;
        event.component = component;
        event.args = component->listener(which);
        m_client.runScriptEvent(event);
    }
    void markForRedraw(const Component& component) override {
        if (m_client.m_interfaceUpdates) m_client.m_interfaceUpdates->markForRedraw(component);
    }
    void requestHaptic(std::int32_t kind) override { m_client.requestHapticFeedback(kind); }
    bool drawsHeader() const override {
        return !m_client.m_gamePreferences ||
               m_client.m_gamePreferences->drawMinimenuHeader().value();
    }
    bool hapticOnHover() const override {
        return m_client.m_gamePreferences &&
               m_client.m_gamePreferences->hapticOnMinimenuEntryHover().value();
    }
    bool hapticOnOp() const override {
        return m_client.m_gamePreferences && m_client.m_gamePreferences->hapticOnOp().value();
    }
    std::int32_t componentFlags(const Component& component) const override {
        return m_client.getComponentFlags(component);
    }
    bool isContinuePending() const override { return m_client.m_pendingDialog != nullptr; }
    // A missing archive gives an empty array, so the menu must cope with having no cross sprites.
    SpriteArray loadCrossSprites(std::int32_t group) override {
        Archive* sprites = m_client.archive(SpriteArchive);
        return sprites != nullptr ? loadSpriteArray(*sprites, group, 0) : SpriteArray{};
    }
    void runMenuTrigger(std::int32_t trigger) override {
        (void)m_client.runTriggerScript(trigger, -1, -1);
    }
    // The option text is not among the arguments passed on, so it travels in a client member that
    // is set only for the length of this call. Clearing it afterwards keeps a later action from
    // picking up old text.
    void executeMenuAction(const MiniMenuEntry& entry, const ComponentHandle& component) override {
        m_client.m_menuActionOption = entry.option;
        m_client.executeMenuAction(entry.param1, entry.param2, entry.opcode, entry.identifier,
                                   entry.target, component);
        m_client.m_menuActionOption.clear();
    }
    // In the scene picking's own pixels: window pixels from the game view's
    // corner.
    void resolveMenuTile(std::int32_t x, std::int32_t y) override {
        std::int32_t sceneX = 0;
        std::int32_t sceneY = 0;
        m_client.canvasToSceneClick(x, y, sceneX, sceneY);
        (void)Scene::setClickPosition(sceneX, sceneY, false);
    }
    bool hapticOnOpen() const override {
        return m_client.m_gamePreferences &&
               m_client.m_gamePreferences->hapticOnMinimenuOpen().value();
    }
    // Reports the press position recorded by the gesture fields, which need not be where the
    // pointer is now.
    void lastPressPosition(std::int32_t& x, std::int32_t& y) const override {
        x = m_client.m_gestureFields.pressX;
        y = m_client.m_gestureFields.pressY;
    }
    void markAreaForRedraw(std::int32_t x, std::int32_t y, std::int32_t width,
                           std::int32_t height) override {
        m_client.m_interfaceFrame.slots.markDirty(x, y, width, height);
    }

private:
    Client& m_client;
};

// The host is made once and reused, so calling this again gives the new menu the same host. The
// subsystems, with their fonts and interfaces, must exist first. Settings are applied last because
// applyMenuSettings finds the menu through miniMenu().
void Client::createMiniMenu() {
    if (!m_menuHost) m_menuHost = std::make_unique<MenuHost>(*this);
    LoadingSubsystems& subsystems = *m_loadingSubsystems;
    std::shared_ptr<const Font> font = subsystems.fonts->textFont(MenuFont);
    if (!font) font = subsystems.fonts->textFont(0);
    const bool header = !m_gamePreferences || m_gamePreferences->drawMinimenuHeader().value();
    subsystems.interfaces->createMenu(*m_menuHost, std::move(font), {}, header ? 1 : 0);
    applyMenuSettings();
}

// Copies the script flags into the menu. If no menu exists yet nothing is lost: the flags stay
// where they are, and createMiniMenu calls this again once there is one.
void Client::applyMenuSettings() {
    MiniMenu* const menu = miniMenu();
    if (menu == nullptr) return;
    const ScriptClientFlags& flags = scriptFlags();
    menu->setShiftGuard(flags.menuShiftGuard);
    menu->setForceShift(flags.menuForceShift);
    menu->setCrossShown(flags.clickCrossShown);
    menu->setActionTextShown(flags.menuActionText);
    // A sprite of -1 means the scripts chose none, so the menu keeps its current cross and the
    // fade flag is not passed on either.
    if (flags.crossSprite != -1) menu->setCrossSprite(flags.crossSprite, flags.crossFades);
}

// Null both before the loading subsystems exist and while their interfaces have no menu, so
// callers must check the result.
MiniMenu* Client::miniMenu() {
    return m_loadingSubsystems ? m_loadingSubsystems->interfaces->menu() : nullptr;
}

bool Client::hasMiniMenu() const {
    return m_loadingSubsystems && m_loadingSubsystems->interfaces->hasMenu();
}

// A style set while there is no menu is dropped here, not remembered for a later one.
void Client::setMenuStyle(std::int32_t style) {
    if (MiniMenu* menu = miniMenu()) menu->setStyle(style);
}

}  // namespace mrth::tarnwick
