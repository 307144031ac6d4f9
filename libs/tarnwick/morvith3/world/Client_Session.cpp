// What a new session empties of the last one, and what the end of a session
// releases: the entities, the menu's and the minimap's session values, the
// world's object lists, the player variables, the user's highlights and the
// pending item previews.
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/FileLocations.h"
#include "tarnwick/morvith3/config/VarPlayerType.h"
#include "tarnwick/morvith3/config/Varps.h"
#include "tarnwick/morvith3/interface/InterfaceStore.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/net/ClientInventory.h"
#include "tarnwick/morvith3/social/HighlightStore.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/DesignedAppearance.h"
#include "tarnwick/morvith3/world/ItemPreviewQueue.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/Projectile.h"
#include "tarnwick/morvith3/world/ServerValueState.h"
#include "tarnwick/morvith3/worldmap/Minimap.h"

namespace mrth::tarnwick {
namespace {

// The attack-option modes of variable client codes 18 and 22 a login
// starts with.
constexpr std::int32_t LoginAttackMode = 3;

// Empties each actor slot, the actor's attached tile slots freed first.
template <typename Slots>
void ReleaseActorSlots(Slots& slots, TileSlotGrid& grid) {
    for (auto& slot : slots) {
        if (!slot) continue;
        for (const std::int32_t id : slot->listAttachedIds()) grid.freeEntry(id);
        slot.reset();
    }
}

}  // namespace

void Client::resetPreviousSession() {
    resetSessionMenuAndMinimap();
    if (MiniMenu* const menu = miniMenu()) {
        menu->setVarCode18Mode(LoginAttackMode);
        menu->setVarCode22Mode(LoginAttackMode);
    }
    resetPlayerInfo();
    releasePlayers();
    releaseNpcs();
    releaseWorldObjects();
    resetPlayerVariables();
    // The game view stays covered until the urgent downloads are done.
    m_view.loadingOverlay = 1;
    // The server opens this session's screen anew, and it loads afresh:
    // nothing the last session's scripts did to it (a tab chosen, a page
    // shown) is kept, and none of its listeners runs as the rest closes.
    if (m_rootInterface != -1) interfaceStore().unloadInterface(m_rootInterface);
    m_rootInterface = -1;
    m_pendingDialog.reset();
    std::vector<std::pair<std::int32_t, std::int32_t>> open;
    for (const auto& [host, entry] : m_openSubInterfaces)
        open.emplace_back(host, entry.interfaceId);
    for (const auto& [host, id] : open) closeSubInterface(host, id, true);
    m_openSubInterfaces.clear();
    if (MiniMenu* const menu = miniMenu()) menu->reset();
    m_designedAppearance->resetKits();
    m_inventories->deleteAllInventories();
}

void Client::resetSessionMenuAndMinimap() {
    if (MiniMenu* const menu = miniMenu()) menu->resetForLogin();
    m_serverValueState->playerOptions.fill(PlayerOption{});
    m_pendingWalk = PendingWalk{};
    m_pendingDragEntry.reset();
    m_serverView.destinationX = 0;
    m_serverView.destinationY = 0;
    m_serverView.hintArrow = HintArrow{};
    m_minimap->resetForLogin();
}

void Client::releasePlayers() {
    ReleaseActorSlots(m_players, m_tileSlotGrid);
    m_localPlayerHandle.reset();
    m_localPlayerCount = 0;
    m_updatedPlayerCount = 0;
    m_addedPlayers.clear();
    m_movedPlayers.clear();
    m_followedPlayerIndex = -1;
}

void Client::releaseNpcs() {
    ReleaseActorSlots(m_npcs, m_tileSlotGrid);
    m_npcIndices.clear();
    m_npcUpdateIndices.clear();
    m_npcRemovalIndices.clear();
}

void Client::releaseWorldObjects() {
    m_projectiles.clear();
    m_spotAnimations.clear();
    clearGroundItems();
    m_pendingLocationChanges.clear();
}

void Client::resetPlayerVariables() {
    const std::int32_t count = std::min(varpCount(), VarpSlots);
    for (std::int32_t id = 0; id < count; ++id) {
        if (!getVarPlayerType(id)) continue;
        m_serverValueState->serverVarps[static_cast<std::size_t>(id)] = 0;
        writeVarp(id, 0);
    }
}

void Client::loadUserHighlights() {
    m_highlightStore->useUserFolder(GetUserDataFolder());
    m_highlightStore->reset();
    m_highlightStore->loadAll();
}

void Client::flushItemPreviews() {
    // Nothing of the client shows a preview: each is released.
    ItemPreviewQueue::flush({});
}

}  // namespace mrth::tarnwick
