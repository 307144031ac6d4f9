// The right-click menu's entries for NPCs and players: names with their
// levels, the definition's or the server's options, the "Attack" rules,
// custom entries and examine.
#include <array>
#include <cstdio>
#include <unordered_set>

#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/interface/MiniMenuText.h"
#include "tarnwick/morvith3/scene/PickedTags.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/SceneObjectTag.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/world/PendingLocationChange.h"
#include "tarnwick/morvith3/world/Player.h"

namespace mrth::tarnwick {

namespace {

// Fills the right-click menu from what the scene picked under the pointer. addSceneEntries adds
// the tile rows, waits if the picks are not for the current point, then sends each distinct picked
// tag to the builder for its kind and sorts the menu at the end. Actors standing exactly on a
// picked one are added through addSameTileEntries. In target mode the builders offer a single use
// row per object, if the target mask allows its kind; otherwise they add options, custom rows and,
// except for players, "Examine". The opcodes and target fields written here are what running a row
// later reads back.
constexpr std::int32_t EntryLimit = 400;
constexpr std::int32_t NpcOptionBase = 9;
constexpr std::int32_t PlayerOptionBase = 44;
constexpr std::int32_t UseOnNpc = 8;
constexpr std::int32_t UseOnPlayer = 15;
constexpr std::int32_t ExamineNpc = 1003;
// The TargetMask constants are single bits: ground items 1, NPCs 2, locations 4, players 8. A mask
// of 10 therefore accepts NPCs and players and refuses the other two.
constexpr std::int32_t TargetMaskNpcs = 2;
constexpr std::int32_t TargetMaskPlayers = 8;
constexpr std::uint32_t NpcColour = 0xffff00;
constexpr std::uint32_t PlayerColour = 0xffffff;
constexpr std::string_view AttackOption = "Attack";
constexpr std::int32_t UseOnLocation = 2;
constexpr std::int32_t ExamineLocation = 1002;
constexpr std::int32_t AllLocationOptions = 31;
constexpr std::int32_t UseOnGroundItem = 17;
constexpr std::int32_t ExamineGroundItem = 1004;
constexpr std::int32_t TakeOpcode = 20;
constexpr std::int32_t TargetMaskGroundItems = 1;
constexpr std::int32_t TargetMaskLocations = 4;
constexpr std::uint32_t LocationColour = 0x00ffff;
constexpr std::uint32_t GroundItemColour = 0xff9040;
// A table is needed because the fifth location option is 1001 rather than 7, so base plus offset
// would not work as it does for NPCs and players.
constexpr std::array<std::int32_t, 5> LocationOpcodes{3, 4, 5, 6, 1001};
constexpr std::array<std::int32_t, 5> GroundItemOpcodes{18, 19, 20, 21, 22};

// A tile is 128 fine units wide, so the low seven bits are the position within it and 64 is the
// middle: 6464 is 50 * 128 + 64, the centre of tile 50.
bool OnTileCentre(const Actor& actor) {
    return (actor.m_fineX & 127) == 64 && (actor.m_fineY & 127) == 64;
}

}  // namespace

std::string Client::getNpcMenuName(const Npc& npc, const NpcType& type, std::int32_t own) {
    // An override of -1 means none is set; an override of 0 counts and replaces the type's level.
    const std::int32_t level =
        npc.m_combatLevelOverride != -1 ? npc.m_combatLevelOverride : type.m_combatLevel;
    return formatCombatLevelName(npc.getName(), level, own);
}

std::string Client::playerMenuName(const Player& player, std::int32_t own) {
    std::string text = player.m_namePrefix;
    text += player.m_name.displayText();
    text += player.m_nameSuffix;
    char level[32];
    // A nonzero skill level replaces the combat level and gets no level colour. The buffer is
    // large enough for any 32-bit number: 9 characters before it, at most 11 for the number, a
    // bracket and the terminator make 22.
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
    // The entry limit is tested once per NPC, not per row, so an NPC let in at 399 entries still
    // gets its full set.
    if (menu == nullptr || menu->entryCount() >= EntryLimit || !npc.m_type) return;
    std::shared_ptr<const NpcType> type = npc.m_type;
    // An NPC with transforms is shown as the type it currently resolves to; if that is none, it
    // gets no rows.
    if (!type->m_transforms.empty()) type = type->resolveMultiNpc();
    if (!type || !type->m_interactable) return;
    // Followers get rows just for the player they belong to, known by m_followerNpcIndex.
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
    // With followers first, "Examine" is added ahead of the other rows and the type's own options
    // are flagged lowered. This comes before the target mode test, so the row appears in target
    // mode too.
    if (followerFirst) menu->add("Examine", target, ExamineNpc, false, index, x, y, 0);

    if (menu->targetMode()) {
        if ((menu->targetMask() & TargetMaskNpcs) == 0) return;
        target.text = targetOnText(menu->targetName(), coloured);
        menu->add(menu->targetVerb(), target, UseOnNpc, false, index, x, y, 0);
        return;
    }
    for (std::int32_t n = 5; n >= 1; --n) {
        // Bit n - 1 of the option mask enables option n: a mask of 5 leaves options 1 and 3, with
        // opcodes 9 and 11. "Attack" is held back for the second loop, which applies the attack
        // mode.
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
        // Mode 3 hides "Attack", mode 1 lowers it, and mode 0 lowers it against a stronger NPC: at
        // level 60 it is lowered for a type of level 70 but not for one of 60. The type's level is
        // compared here, even when the name shows an override.
        if (mode == 1 || (mode == 0 && own < type->m_combatLevel)) lowered = true;
        menu->add(option, target, NpcOptionBase + n - 1, lowered, index, x, y, 0);
    }
    // The script id travels as the first parameter and the NPC's index as the identifier, the
    // places runCustomEntry takes them from.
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
                // The order of these tests matters. Mode 1, or a stronger player in mode 0, lowers
                // the row before teams are looked at. After that, two nonzero teams decide alone:
                // 3 against 3 lowers it, while 3 against 5 raises it even if the slot was flagged
                // low. Clan mates are checked in mode 4, and just when at least one side has no
                // team.
                if (mode == 1 || (mode == 0 && own < player.m_combatLevel))
                    lowered = true;
                else if ((mode == 0 || mode == 4) && ownTeam != 0 && player.m_teamId != 0)
                    lowered = ownTeam == player.m_teamId;
                else if (mode == 4 && player.isClanMate(m_socialModels))
                    lowered = true;
            }
            menu->add(option, target, PlayerOptionBase + slot - 1, lowered, index, x, y, 0);
        }
        for (const MiniMenuCustomEntry& custom : menu->customEntries(MiniMenu::PlayerList))
            menu->add(custom.option, target, MiniMenu::OpCustomPlayer, false, index, custom.value,
                      0, MiniMenu::StyleCustom);
    }
    // Puts the player's name on the first walk row. Later players overwrite it, so the last one
    // added is the one shown. In target mode addSceneEntries adds no walk row to label.
    for (std::int32_t i = 0; i < menu->entryCount(); ++i) {
        if (menu->entry(i).opcode != MiniMenu::OpWalk) continue;
        menu->setTargetText(i, coloured);
        break;
    }
}

void Client::addSceneEntries(std::int32_t hoverX, std::int32_t hoverY, std::int32_t viewX,
                             std::int32_t viewY) {
    MiniMenu* menu = miniMenu();
    if (menu == nullptr) return;
    if (!menu->targetMode()) {
        MiniMenuTarget tile;
        tile.kind = MiniMenuTarget::Tile;
        menu->add("Walk here", tile, MiniMenu::OpWalk, false, 0, hoverX, hoverY, 0);
        for (const MiniMenuCustomEntry& custom : menu->customEntries(MiniMenu::TileList))
            menu->add(custom.option, tile, MiniMenu::OpCustomTile, false, custom.value, hoverX,
                      hoverY, MiniMenu::StyleCustom);
    }
    // The picked tags may belong to an earlier pointer position. In that case the menu is marked
    // pending, the request is dropped and the object rows are left out, unsorted tile rows staying
    // in place. A later call without a request goes on to build from the tags.
    if (menu->scenePressRequested() && !PickedTags::isMouseAt(hoverX - viewX, hoverY - viewY)) {
        menu->setScenePending(true);
        menu->setScenePressRequested(false);
        return;
    }
    menu->setScenePending(false);
    std::unordered_set<SceneTagValue> seen;
    const std::int32_t count = PickedTags::getCount();
    for (std::int32_t i = 0; i < count; ++i) {
        const SceneTagValue tag = PickedTags::getTag(i);
        // One object can be picked more than once; a repeated tag would double its rows.
        if (!seen.insert(tag).second) continue;
        const std::int32_t x = PickedTags::getX(i);
        const std::int32_t y = PickedTags::getY(i);
        const auto id = static_cast<std::int32_t>(PickedTags::getId(i) & 0xffffffffu);
        switch (PickedTags::getKind(i)) {
            case SceneObjectTag::Location:
                addLocationEntries(tag, x, y);
                break;
            case SceneObjectTag::Npc: {
                const std::shared_ptr<Npc> npc = getNpc(id);
                if (!npc) break;
                // Actors on the same spot cover one another, so the others there are added as
                // well, ahead of the picked one. This is limited to NPCs of size 1 and to actors
                // at rest on a tile centre, not ones between tiles.
                if (npc->m_size == 1 && OnTileCentre(*npc)) addSameTileEntries(npc.get(), x, y);
                addNpcEntries(*npc, id, x, y);
                break;
            }
            case SceneObjectTag::Player: {
                const std::shared_ptr<Player> player = getPlayer(id);
                if (!player) break;
                if (OnTileCentre(*player)) addSameTileEntries(player.get(), x, y);
                addPlayerEntries(*player, id, x, y);
                break;
            }
            case SceneObjectTag::GroundItems:
                addGroundItemEntries(x, y);
                break;
            default:
                break;
        }
    }
    menu->sort();
}

void Client::addSameTileEntries(const Actor* self, std::int32_t x, std::int32_t y) {
    for (const std::int32_t index : m_npcIndices) {
        const std::shared_ptr<Npc> other = getNpc(index);
        // Compares exact fine positions, so sharing a tile is not enough. The picked actor is
        // skipped by pointer because the caller adds it afterwards.
        if (!other || other.get() == self || !other->m_type || other->m_size != 1 ||
            other->m_fineX != self->m_fineX || other->m_fineY != self->m_fineY)
            continue;
        addNpcEntries(*other, index, x, y);
    }
    for (const std::int32_t index : localPlayerIndices()) {
        const std::shared_ptr<Player> other = getPlayer(index);
        if (!other || other.get() == self || other->m_fineX != self->m_fineX ||
            other->m_fineY != self->m_fineY)
            continue;
        addPlayerEntries(*other, index, x, y);
    }
}

void Client::addLocationEntries(std::uint64_t tag, std::int32_t x, std::int32_t y) {
    MiniMenu* menu = miniMenu();
    const std::int32_t plane = SceneObjectTag::getPlane(tag);
    // A tag whose location is no longer placed on that tile gives no rows. The menu itself is not
    // tested here: addSceneEntries has already done so.
    if (!m_scene || m_scene->getObjectPlacement(plane, x, y, tag) == -1) return;
    const auto id = static_cast<std::int32_t>(SceneObjectTag::getId(tag) & 0xffffffffu);
    std::shared_ptr<const LocType> type = getLocType(id);
    if (type && !type->m_transforms.empty()) type = type->resolveMultiLoc();
    if (!type) return;
    MiniMenuTarget target;
    target.kind = MiniMenuTarget::Location;
    target.tag = static_cast<std::int64_t>(tag);
    const std::string name = colourTag(LocationColour) + type->m_name;
    if (menu->targetMode()) {
        if ((menu->targetMask() & TargetMaskLocations) == 0) return;
        target.text = targetOnText(menu->targetName(), name);
        menu->add(menu->targetVerb(), target, UseOnLocation, false, id, x, y, 0);
        return;
    }
    target.text = name;
    // A location the server placed carries its own option mask; others
    // offer all five.
    std::int32_t optionMask = AllLocationOptions;
    PendingLocationChange change;
    // The server's mask counts just when the change on this tile and layer put this same id there.
    // A mask of 1 would leave the first option alone, against 31 for all five.
    if (findPendingLocationChange(plane, x, y, SceneObjectTag::getLocationLayer(tag), change) &&
        change.newId == id)
        optionMask = change.optionMask;
    for (std::int32_t n = 5; n >= 1; --n) {
        const std::string& option = type->m_actions[static_cast<std::size_t>(n - 1)];
        if (!option.empty() && (optionMask >> (n - 1) & 1) != 0)
            menu->add(option, target, LocationOpcodes[static_cast<std::size_t>(n - 1)], false, id,
                      x, y, 0);
    }
    const std::int32_t packed = plane << 28 | (x + m_regionBaseX) << 14 | (y + m_regionBaseY);
    for (const MiniMenuCustomEntry& custom : menu->customEntries(MiniMenu::LocationList))
        menu->add(custom.option, target, MiniMenu::OpCustomLocation, false, id, custom.value,
                  packed, MiniMenu::StyleCustom);
    // Examining passes the resolved type's id, while the option rows above pass the id found in
    // the tag.
    menu->add("Examine", target, ExamineLocation, false, type->m_id, x, y, 0);
}

void Client::addGroundItemEntries(std::int32_t x, std::int32_t y) {
    MiniMenu* menu = miniMenu();
    for (const std::shared_ptr<GroundItem>& item : groundItems(m_plane, x, y)) {
        if (!item) continue;
        const std::shared_ptr<const ObjType> type = getObjType(item->id);
        MiniMenuTarget target;
        target.kind = MiniMenuTarget::GroundItem;
        target.tag = static_cast<std::int64_t>(
            SceneObjectTag::make(x, y, m_plane, SceneObjectTag::GroundItems, false,
                                 static_cast<std::uint32_t>(item->id)));
        // Id and quantity are both kept in the target, because groundItemOfTarget needs them to
        // find this stack again among others on the tile.
        target.itemId = item->id;
        target.itemQuantity = item->quantity;
        const std::string name =
            colourTag(GroundItemColour) + (type ? type->m_name : std::string());
        if (menu->targetMode()) {
            if ((menu->targetMask() & TargetMaskGroundItems) == 0) continue;
            target.text = targetOnText(menu->targetName(), name);
            menu->add(menu->targetVerb(), target, UseOnGroundItem, false, item->id, x, y, 0);
            continue;
        }
        target.text = name;
        for (std::int32_t n = 5; n >= 1; --n) {
            // A cleared bit hides the option altogether, including the "Take" fallback. With the
            // bit set and no text for option 3, "Take" is offered under opcode 20, the same one a
            // named third option would use; other unnamed options are skipped.
            if ((item->optionMask >> (n - 1) & 1) == 0) continue;
            const std::string option =
                type ? type->m_groundActions[static_cast<std::size_t>(n - 1)] : std::string();
            if (!option.empty())
                menu->add(option, target, GroundItemOpcodes[static_cast<std::size_t>(n - 1)], false,
                          item->id, x, y, 0);
            else if (n == 3)
                menu->add("Take", target, TakeOpcode, false, item->id, x, y, 0);
        }
        // The identifier is 0 here since the custom script's item is found through the target's
        // tag, id and quantity.
        for (const MiniMenuCustomEntry& custom : menu->customEntries(MiniMenu::GroundItemList))
            menu->add(custom.option, target, MiniMenu::OpCustomGroundItem, false, 0, custom.value,
                      0, MiniMenu::StyleCustom);
        menu->add("Examine", target, ExamineGroundItem, false, item->id, x, y, 0);
    }
}

}  // namespace mrth::tarnwick
