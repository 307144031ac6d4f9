// The projectile and spot-animation lists, walked once a frame by the ticks
// that passed since the previous frame.
#include <algorithm>
#include <cmath>

#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/Projectile.h"
#include "tarnwick/morvith3/world/SpotAnimation.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"

namespace mrth::tarnwick {

// Returns true when the projectile is to be dropped, which updateProjectileList hands straight to
// erase_if. One on another plane or past its end cycle goes; one before its start cycle stays in
// the list but is neither moved nor shown.
bool Client::updateProjectile(const std::shared_ptr<Projectile>& handle, std::int32_t ticks) {
    Projectile& projectile = *handle;
    const std::int32_t plane = m_plane & 3;
    if (projectile.m_plane != plane || m_cycleCount > projectile.m_endCycle) return true;
    if (m_cycleCount < projectile.m_startCycle) return false;
    const Actor* target = nullptr;
    // The sign picks the table and both sides are offset by one, so 0 means no target: 5 is NPC 4,
    // -1 is player 0 and -8 is player 7.
    const std::int32_t index = projectile.m_targetIndex;
    if (index > 0 && index - 1 < MaxNpcs) {
        target = m_npcs[static_cast<std::size_t>(index - 1)].get();
    } else if (index < 0) {
        // Indices past the table name nobody: the projectile flies on.
        const std::int32_t player = -index - 1;
        // The local player comes from its own handle, before the table's bound is checked.
        if (player == m_localPlayerIndex) {
            target = m_localPlayerHandle.get();
        } else if (player < MaxPlayers) {
            target = m_players[static_cast<std::size_t>(player)].get();
        }
    }
    // Aimed again on each update, since the target may have moved; without a target the last
    // destination stands.
    if (target) {
        projectile.setDestination(
            target->m_fineX, target->m_fineY,
            getTileHeightAt(target->m_fineX, target->m_fineY, plane) - projectile.m_endHeight,
            m_cycleCount);
    }
    projectile.step(ticks);
    const auto x = static_cast<std::int32_t>(projectile.m_x);
    const auto y = static_cast<std::int32_t>(projectile.m_y);
    const auto z = static_cast<std::int32_t>(projectile.m_z);
    if (m_scene) m_scene->addEntity(plane, x, y, z, handle, projectile.m_yaw);
    m_worldChangeServices->addEntity(plane, x, y, z, projectile.m_yaw, projectile);
    return false;
}

void Client::updateProjectileList(std::int32_t ticks) {
    std::erase_if(m_projectiles,
                  [&](const auto& projectile) { return updateProjectile(projectile, ticks); });
}

void Client::updateSpotAnimationList(std::int32_t ticks) {
    const std::int32_t plane = m_plane & 3;
    // The finished flag is tested twice: step may end the animation in this very frame, and then
    // it is removed without being added to the scene once more.
    std::erase_if(m_spotAnimations, [&](const auto& handle) {
        SpotAnimation& animation = *handle;
        if (animation.m_plane != plane || animation.m_finished) return true;
        if (m_cycleCount < animation.m_startCycle) return false;
        animation.step(ticks);
        if (animation.m_finished) return true;
        if (m_scene)
            m_scene->addEntity(animation.m_plane, animation.m_x, animation.m_y,
                               animation.m_height, handle, 0);
        m_worldChangeServices->addEntity(animation.m_plane, animation.m_x, animation.m_y,
                                         animation.m_height, 0, animation);
        return false;
    });
}

void Client::updateWorldEntities() {
    const std::int32_t ticks = m_sceneClock;
    updateProjectileList(ticks);
    updateSpotAnimationList(ticks);
    // Zeroed only after both lists have used the same tick count; otherwise those ticks would be
    // played again next frame.
    m_sceneClock = 0;
}

}  // namespace mrth::tarnwick
