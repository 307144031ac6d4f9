// The client's minimap: made with the client, its host over the client's
// fields, the world-map services that drive it, and the flag operations.
#include "core/ProfileScope.h"
#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/ClientWorldMapServices.h"
#include "tarnwick/morvith3/world/EntityServices.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"
#include "tarnwick/morvith3/worldmap/Minimap.h"

namespace mrth::tarnwick {
namespace {

// Connects the minimap to the client. MinimapAccess lets the minimap read players, NPCs, ground
// items, tile flags and input from the client's fields and pass back gestures, the hovered
// component and destinations. createMinimap and installWorldMapServices set up the two halves, and
// both must have run before updateMinimapPlane, which redraws through the world map services when
// the plane differs from the one last rendered.
const ProfileScope s_minimapScope("Scene", "MiniMap");

// The player's cached social answer, asked once until the list changes.
bool CachedAnswer(std::uint8_t& state, bool (*ask)(EntityServices&, const Player&),
                  EntityServices& services, const Player& player) {
    // Unknown is a third state beside yes and no, so a negative answer is remembered too and is
    // not asked again.
    if (state == Player::SocialUnknown)
        state = ask(services, player) ? Player::SocialYes : Player::SocialNo;
    return state == Player::SocialYes;
}

}  // namespace

// As a nested class it can reach the client's private members. It holds a plain reference, so it
// must not outlive the client.
class Client::MinimapAccess final : public MinimapHost {
public:
    explicit MinimapAccess(Client& client) : m_client(client) {}

    MinimapView view() const override {
        MinimapView view;
        // Without a local player these fields keep their defaults, and hasLocalPlayer tells the
        // minimap so.
        if (const std::shared_ptr<Player>& local = m_client.m_localPlayerHandle) {
            view.hasLocalPlayer = true;
            view.fineX = local->m_fineX;
            view.fineY = local->m_fineY;
            view.localHidden = local->m_hidden;
            view.localTeam = local->m_teamId;
        }
        view.localIndex = m_client.m_localPlayerIndex;
        view.yaw = m_client.cameraYaw();
        view.level = m_client.m_plane;
        view.cycle = m_client.m_cycleCount;
        view.baseX = m_client.m_regionBaseX;
        view.baseY = m_client.m_regionBaseY;
        view.destinationX = m_client.m_serverView.destinationX;
        view.destinationY = m_client.m_serverView.destinationY;
        return view;
    }
    Scene* scene() const override { return m_client.m_scene.get(); }
    std::span<const std::uint8_t> tileFlags(std::int32_t level) const override {
        // The namespace must be written out, or the name would find this member function instead.
        // The returned span covers one level of the grid without copying, so it is valid only
        // while that storage stays in place; it is empty when the grid is not allocated, has
        // another size or lacks the level.
        const PlaneMap<std::uint8_t>& flags = tarnwick::tileFlags();
        if (!flags.allocated() || flags.side() != RegionTiles || !flags.contains(level, 0, 0))
            return {};
        return {flags.data() + flags.index(level, 0, 0),
                static_cast<std::size_t>(RegionTiles) * RegionTiles};
    }
    std::int32_t visibleLevel(std::int32_t level, std::int32_t x, std::int32_t y) const override {
        return getVisibleLevel(level, x, y);
    }
    void topGroundItems(std::int32_t level, std::int32_t firstX, std::int32_t endX,
                        std::int32_t firstY, std::int32_t endY,
                        std::vector<MinimapGroundItem>& out) const override {
        if (level < 0 || level >= PlaneCount) return;
        // The end bounds are exclusive and the range is clipped to the region: -3 to 5 visits 0 to
        // 4. Results are appended to out, which is not cleared, with just the first item of a
        // tile's list reported.
        for (std::int32_t x = std::max(firstX, 0); x < std::min(endX, RegionTiles); ++x) {
            for (std::int32_t y = std::max(firstY, 0); y < std::min(endY, RegionTiles); ++y) {
                const GroundItemList& items = m_client.groundItems(level, x, y);
                if (!items.empty() && items.front()) out.push_back({x, y, items.front()->id});
            }
        }
    }
    std::span<const std::int32_t> activeNpcs() const override { return m_client.m_npcIndices; }
    std::span<const std::int32_t> activePlayers() const override {
        return m_client.localPlayerIndices();
    }
    bool npc(std::int32_t slot, MinimapNpc& out) const override {
        // An empty slot returns false and leaves out untouched, so the result must be checked
        // before out is read.
        const std::shared_ptr<Npc> npc = m_client.getNpc(slot);
        if (!npc) return false;
        out.visible = npc->isVisible();
        out.type = npc->m_type;
        out.fineX = npc->m_fineX;
        out.fineY = npc->m_fineY;
        return true;
    }
    bool player(std::int32_t slot, MinimapPlayer& out) const override {
        const std::shared_ptr<Player> player = m_client.getPlayer(slot);
        if (!player) return false;
        out.visible = player->isVisible();
        out.hidden = player->m_hidden;
        out.team = player->m_teamId;
        out.fineX = player->m_fineX;
        out.fineY = player->m_fineY;
        return true;
    }
    std::string npcName(std::int32_t slot) const override {
        const std::shared_ptr<Npc> npc = m_client.getNpc(slot);
        return npc ? npc->getName() : std::string();
    }
    std::string playerName(std::int32_t slot) const override {
        const std::shared_ptr<Player> player = m_client.getPlayer(slot);
        return player ? player->m_name.displayText() : std::string();
    }
    bool isIgnored(std::int32_t slot) override {
        const std::shared_ptr<Player> player = m_client.getPlayer(slot);
        // Ignoring is asked afresh on every call, unlike the friend and friend channel answers,
        // which are cached on the player.
        return player && m_client.entityServices().isIgnored(player->m_name);
    }
    bool isFriend(std::int32_t slot) override {
        // The lambda captures nothing, which lets it convert to the plain function pointer that
        // social expects.
        return social(slot, &Player::m_friendState, [](EntityServices& s, const Player& p) {
            return s.isFriend(p.m_name);
        });
    }
    bool isFriendChannelMember(std::int32_t slot) override {
        return social(slot, &Player::m_friendChannelState, [](EntityServices& s, const Player& p) {
            return s.friendChannelRank(p.m_name) != 0;
        });
    }
    bool isClanMate(std::int32_t slot) override {
        const std::shared_ptr<Player> player = m_client.getPlayer(slot);
        return player && player->isClanMate(m_client.socialModels());
    }

    std::int32_t gestureState() const override { return m_client.m_gestureHandler.state(); }
    void setGestureState(std::int32_t state) override { m_client.m_gestureHandler.setState(state); }
    std::int32_t pointerX() const override { return m_client.m_gestureHandler.currentX(0); }
    std::int32_t pointerY() const override { return m_client.m_gestureHandler.currentY(0); }
    bool menuOpen() const override {
        const MiniMenu* const menu = m_client.miniMenu();
        return menu != nullptr && menu->isOpen();
    }
    std::int32_t wheelDelta() const override { return m_client.m_wheelSteps; }
    bool keyHeld(std::int32_t code) const override {
        return m_client.m_gestureHandler.isKeyHeld(code);
    }
    void setHoveredMinimap(const Component* component) override {
        m_client.m_hoveredMinimap = component;
    }
    ClientPacketSender& packetSender() override { return m_client.m_packetSender; }
    void setDestination(std::int32_t x, std::int32_t y) override { m_client.setDestination(x, y); }

private:
    // The pointer to member selects which cached state on the player to use, so one helper serves
    // both questions. It writes to that state, and a missing player counts as no.
    bool social(std::int32_t slot, std::uint8_t Player::*state,
                bool (*ask)(EntityServices&, const Player&)) {
        const std::shared_ptr<Player> player = m_client.getPlayer(slot);
        return player && CachedAnswer((*player).*state, ask, m_client.entityServices(), *player);
    }

    Client& m_client;
};

void Client::createMinimap() {
    // The host comes first because the minimap is constructed on a reference to it.
    m_minimapHost = std::make_unique<MinimapAccess>(*this);
    m_minimap = std::make_unique<Minimap>(*m_minimapHost);
}

void Client::installWorldMapServices() {
    m_loadingSubsystems->worldMap = std::make_unique<ClientWorldMapServices>(*this);
}

Coord Client::getMinimapFlagCoord() const {
    return Coord(m_plane, m_serverView.destinationX, m_serverView.destinationY);
}

void Client::clearMinimapFlag() {
    // Forgets which level was drawn, so the next updateMinimapPlane sees a difference and renders
    // again even if the plane has not changed. The destination fields are not touched.
    m_minimap->setRenderedLevel(-1);
}

void Client::updateMinimapPlane() {
    // Rendering is skipped while the plane stays the same, so this can be called repeatedly at
    // little cost; going from plane 0 to 1 renders once.
    if (m_plane == m_minimap->renderedLevel()) return;
    m_minimap->setRenderedLevel(m_plane);
    m_loadingSubsystems->worldMap->renderMinimap(m_plane);
}

}  // namespace mrth::tarnwick
