// The client's world map: made with the client, its host over the client's
// fields, and the tick's follow of the local player.
#include "tarnwick/clientlib/input/TouchGestureHandler.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/TextureProvider.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/worldmap/WorldMap.h"
#include "tarnwick/morvith3/worldmap/WorldMapHost.h"

namespace mrth::tarnwick {

// Every getter reads the client at the moment of the call, so the map sees the current plane,
// player and input state without being told of changes.
class Client::WorldMapAccess final : public WorldMapHost {
public:
    explicit WorldMapAccess(Client& client) : m_client(client) {}

    bool instantZoom() const override { return m_client.m_worldMapInstantView; }
    bool includeHiddenElements() const override { return m_client.m_loadHiddenMapElements != 0; }
    std::int32_t rightsLevel() const override { return m_client.m_account.rightsLevel; }
    bool keyHeld(std::int32_t code) const override {
        return m_client.m_gestureHandler.isKeyHeld(code);
    }
    // Gives the player's absolute tile. Fine positions hold 128 units per tile, so fine 6464 >> 7
    // is tile 50, and with a region base of 3200 the result is 3250. Without a local player it
    // returns false and leaves the outputs untouched.
    bool localPlayerTile(std::int32_t& plane, std::int32_t& x, std::int32_t& y) const override {
        const std::shared_ptr<Player>& local = m_client.m_localPlayerHandle;
        if (!local) return false;
        plane = m_client.m_plane;
        x = (local->m_fineX >> 7) + m_client.m_regionBaseX;
        y = (local->m_fineY >> 7) + m_client.m_regionBaseY;
        return true;
    }
    bool gestureDragging() const override { return m_client.m_gestureHandler.isDragging(); }
    // Where the gesture handler saw the last press.
    std::int32_t pressX() const override { return m_client.m_gestureFields.pressX; }
    std::int32_t pressY() const override { return m_client.m_gestureFields.pressY; }
    void addMenuEntry(std::string_view option, std::string_view target, std::int32_t actionCode,
                      std::int32_t elementId, std::int32_t worldCoord,
                      std::int32_t displayCoord) override {
        // Without a mini menu the entry is dropped.
        MiniMenu* const menu = m_client.miniMenu();
        if (menu == nullptr) return;
        MiniMenuTarget entryTarget;
        entryTarget.text.assign(target);
        entryTarget.kind = MiniMenuTarget::MapElement;
        (void)menu->add(option, entryTarget, actionCode, false, elementId, worldCoord, displayCoord,
                        0);
    }
    void runScriptEvent(const ScriptEvent& event) override {
        m_client.scriptVM().runScriptEvent(event);
    }
    ClientPacketSender& packetSender() override { return m_client.m_packetSender; }
    void sendTilePosition(std::int32_t x, std::int32_t y, std::int32_t plane) override {
        m_client.sendTilePosition(x, y, plane, false);
    }
    // The plain pointer carries no ownership, so the provider has to stay alive while the map uses
    // it.
    TextureColourSource* textures() override { return Rasteriser3D::getTextureProvider().get(); }

private:
    Client& m_client;
};

// The host is made first because the map is constructed with a reference to it, and it must live
// as long as the map does.
void Client::makeWorldMap() {
    m_worldMapHost = std::make_unique<WorldMapAccess>(*this);
    m_worldMap = std::make_unique<WorldMap>(*m_worldMapHost);
}

// Needs makeWorldMap to have run, since m_worldMap is used unchecked. The jump uses the same tile
// arithmetic as localPlayerTile. Without a local player the jump is skipped, but the loading
// progress is still polled and its result dropped.
void Client::syncWorldMapPosition() {
    if (m_localPlayerHandle) {
        m_worldMap->jumpToArea(m_plane, (m_localPlayerHandle->m_fineX >> 7) + m_regionBaseX,
                               (m_localPlayerHandle->m_fineY >> 7) + m_regionBaseY, false);
    }
    (void)m_worldMap->getLoadingProgress();
}

}  // namespace mrth::tarnwick
