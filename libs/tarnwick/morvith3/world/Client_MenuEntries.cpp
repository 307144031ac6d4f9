// The right-click menu's entries for NPCs and players: names with their
// levels, the definition's or the server's options, the "Attack" rules,
// custom entries and examine.
#include <cstdio>

#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/interface/MiniMenuText.h"
#include "tarnwick/morvith3/scene/SceneObjectTag.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/world/Player.h"

namespace mrth::tarnwick {

namespace {

constexpr std::int32_t EntryLimit = 400;
constexpr std::int32_t NpcOptionBase = 9;
constexpr std::int32_t PlayerOptionBase = 44;
constexpr std::int32_t UseOnNpc = 8;
constexpr std::int32_t UseOnPlayer = 15;
constexpr std::int32_t ExamineNpc = 1003;
constexpr std::int32_t TargetMaskNpcs = 2;
constexpr std::int32_t TargetMaskPlayers = 8;
constexpr std::uint32_t NpcColour = 0xffff00;
constexpr std::uint32_t PlayerColour = 0xffffff;
constexpr std::string_view AttackOption = "Attack";

}  // namespace

std::string Client::getNpcMenuName(const Npc& npc, const NpcType& type, std::int32_t own) {
    const std::int32_t level =
        npc.m_combatLevelOverride != -1 ? npc.m_combatLevelOverride : type.m_combatLevel;
    return formatCombatLevelName(npc.getName(), level, own);
}

std::string Client::playerMenuName(const Player& player, std::int32_t own) {
    std::string text = player.m_namePrefix;
    text += player.m_name.displayText();
    text += player.m_nameSuffix;
    char level[32];
    if (player.m_skillLevel != 0) {
        std::snprintf(level, sizeof level, "  (skill-%i)", player.m_skillLevel);
        text += level;
    } else {
        text += combatLevelColour(player.m_combatLevel, own);
        std::snprintf(level, sizeof level, "  (level-%i)", player.m_combatLevel);
        text += level;
    }
    text += player.m_levelSuffix;
    return text;
}

void Client::addNpcEntries(const Npc& npc, std::int32_t index, std::int32_t x, std::int32_t y) {
    MiniMenu* menu = miniMenu();
    if (menu == nullptr || menu->entryCount() >= EntryLimit || !npc.m_type) return;
    std::shared_ptr<const NpcType> type = npc.m_type;
    if (!type->m_transforms.empty()) type = type->resolveMultiNpc();
    if (!type || !type->m_interactable) return;
    if (type->m_follower && index != m_followerNpcIndex) return;
    const std::shared_ptr<Player> local = localPlayer();
    const std::int32_t own = local ? local->m_combatLevel : 0;

    MiniMenuTarget target;
    target.kind = MiniMenuTarget::Npc;
    target.tag = static_cast<std::int64_t>(SceneObjectTag::make(
        x, y, m_plane, SceneObjectTag::Npc, false, static_cast<std::uint32_t>(index)));
    const std::string name = getNpcMenuName(npc, *type, own);
    const std::string coloured = colourTag(NpcColour) + name;
    const bool followerFirst = type->m_follower && m_followerFirst;
    target.text = coloured;
    if (followerFirst) menu->add("Examine", target, ExamineNpc, false, index, x, y, 0);

    if (menu->targetMode()) {
        if ((menu->targetMask() & TargetMaskNpcs) == 0) return;
        target.text = targetOnText(menu->targetName(), coloured);
        menu->add(menu->targetVerb(), target, UseOnNpc, false, index, x, y, 0);
        return;
    }
    for (std::int32_t n = 5; n >= 1; --n) {
        const std::string& option = type->m_actions[static_cast<std::size_t>(n - 1)];
        if (option.empty() || (npc.m_optionMask >> (n - 1) & 1) == 0 || option == AttackOption)
            continue;
        menu->add(option, target, NpcOptionBase + n - 1, followerFirst, index, x, y, 0);
    }
    const std::int32_t mode = menu->attackModeNpc();
    bool lowered = followerFirst;
    for (std::int32_t n = 5; n >= 1; --n) {
        const std::string& option = type->m_actions[static_cast<std::size_t>(n - 1)];
        if (option != AttackOption || (npc.m_optionMask >> (n - 1) & 1) == 0) continue;
        if (mode == 3) continue;
        if (mode == 1 || (mode == 0 && own < type->m_combatLevel)) lowered = true;
        menu->add(option, target, NpcOptionBase + n - 1, lowered, index, x, y, 0);
    }
    for (const MiniMenuCustomEntry& custom : menu->customEntries(MiniMenu::NpcList))
        menu->add(custom.option, target, MiniMenu::OpCustomNpc, false, index, custom.value, 0,
                  MiniMenu::StyleCustom);
    if (!followerFirst) menu->add("Examine", target, ExamineNpc, false, index, x, y, 0);
}

void Client::addPlayerEntries(const Player& player, std::int32_t index, std::int32_t x,
                              std::int32_t y) {
    MiniMenu* menu = miniMenu();
    const std::shared_ptr<Player> local = localPlayer();
    if (menu == nullptr || menu->entryCount() >= EntryLimit || !player.hasNameAndAppearance() ||
        local.get() == &player)
        return;
    const std::int32_t own = local ? local->m_combatLevel : 0;
    MiniMenuTarget target;
    target.kind = MiniMenuTarget::Player;
    target.tag = static_cast<std::int64_t>(SceneObjectTag::make(
        x, y, m_plane, SceneObjectTag::Player, false, static_cast<std::uint32_t>(index)));
    const std::string coloured = colourTag(PlayerColour) + playerMenuName(player, own);

    if (menu->targetMode() && (menu->targetMask() & TargetMaskPlayers) != 0) {
        target.text = targetOnText(menu->targetName(), coloured);
        menu->add(menu->targetVerb(), target, UseOnPlayer, false, index, x, y, 0);
    } else if (!menu->targetMode()) {
        target.text = coloured;
        const std::int32_t mode = menu->attackModePlayer();
        for (std::int32_t slot = MiniMenu::PlayerOptionCount; slot >= 1; --slot) {
            const std::string& option = menu->playerOption(slot);
            if (option.empty()) continue;
            bool lowered = menu->playerOptionLow(slot);
            if (option == AttackOption) {
                if (mode == 3) continue;
                const std::int32_t ownTeam = local ? local->m_teamId : 0;
                if (mode == 1 || (mode == 0 && own < player.m_combatLevel))
                    lowered = true;
                else if ((mode == 0 || mode == 4) && ownTeam != 0 && player.m_teamId != 0)
                    lowered = ownTeam == player.m_teamId;
                else if (mode == 4 && player.m_clanState == Player::SocialYes)
                    lowered = true;
            }
            menu->add(option, target, PlayerOptionBase + slot - 1, lowered, index, x, y, 0);
        }
        for (const MiniMenuCustomEntry& custom : menu->customEntries(MiniMenu::PlayerList))
            menu->add(custom.option, target, MiniMenu::OpCustomPlayer, false, index, custom.value,
                      0, MiniMenu::StyleCustom);
    }
    for (std::int32_t i = 0; i < menu->entryCount(); ++i) {
        if (menu->entry(i).opcode != MiniMenu::OpWalk) continue;
        menu->setTargetText(i, coloured);
        break;
    }
}

}  // namespace mrth::tarnwick
