// Running a chosen right-click menu entry: the destination, the packet the
// entry sends, the object's trigger script; the component buttons, target
// mode, use-on-component, component options, custom entries and walks.
#include <utility>

#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/config/Varps.h"
#include "tarnwick/morvith3/interface/InterfaceUpdates.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/interface/MiniMenuText.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/SceneObjectTag.h"
#include "tarnwick/morvith3/script/ScriptEvent.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/PointerEventServices.h"
#include "tarnwick/morvith3/world/WorldMapServices.h"

namespace mrth::tarnwick {

namespace {

// Carries out the menu row that was picked. executeMenuAction normalises the opcode, passes the
// row to runMenuOpcode and then leaves target mode. Rows on scene objects send a packet and run
// the object's trigger script; other rows go through a switch of component, walk, world map and
// custom cases. A walk takes two steps because its tile is not known yet: queueWalk stores it in
// m_pendingWalk and asks the scene, and completePendingWalk finishes it with the tile. Object
// scripts find their subject through the active object set on the script VM just before they run.
constexpr std::int32_t LocationTrigger = 78;
constexpr std::int32_t GroundItemTrigger = 79;
constexpr std::int32_t NpcTrigger = 80;
constexpr std::int32_t PlayerTrigger = 81;
constexpr std::int32_t FirstCustomTrigger = 30;
constexpr std::int32_t CustomTileTrigger = 34;
constexpr std::int32_t WalkCrossKind = 0;
constexpr std::int32_t FirstWorldMapElementOp = 1008;
constexpr std::int32_t TargetUseBudget = 500000;
constexpr std::int32_t ReadVarpOp = 5;
constexpr std::uint32_t TargetNameColour = 0xffffff;
constexpr std::uint32_t OlderTargetNameColour = 0x00ff00;

enum class Subject : std::uint8_t { None, Location, Npc, Player, GroundItem };

struct SceneOp {
    Subject subject = Subject::None;
    bool destination = false;
};

// Sorts an opcode by the kind of object it acts on. 1002, 1003 and 1004 leave destination false,
// so examining sends a packet without setting a destination, whereas 1001 is a location's fifth
// option and does set one.
SceneOp SceneOpOf(std::int32_t opcode) {
    switch (opcode) {
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 1001:
            return {Subject::Location, true};
        case 1002:
            return {Subject::Location, false};
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
            return {Subject::Npc, true};
        case 1003:
            return {Subject::Npc, false};
        case 15:
        case 44:
        case 45:
        case 46:
        case 47:
        case 48:
        case 49:
        case 50:
        case 51:
            return {Subject::Player, true};
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
        case 22:
            return {Subject::GroundItem, true};
        case 1004:
            return {Subject::GroundItem, false};
        default:
            return {};
    }
}

}  // namespace

void Client::executeMenuAction(std::int32_t param1, std::int32_t param2, std::int32_t opcode,
                               std::int32_t identifier, const MiniMenuTarget& target,
                               const ComponentHandle& component) {
    // A lowered row carries its normal opcode plus the base, so base + 9 runs as 9. The offset
    // must go before the opcode is compared or sent.
    if (opcode >= MiniMenu::LoweredOpcodeBase) opcode -= MiniMenu::LoweredOpcodeBase;
    MiniMenu* menu = miniMenu();
    runMenuOpcode(param1, param2, opcode, identifier, target, component);
    // Target mode ends after the row has run, because runMenuOpcode copies the targeted component,
    // child and item from the menu. This also happens when the row returned early. The row that
    // enters target mode is exempt, or its new mode would be lost at once.
    if (opcode != EnterTargetOpcode && menu != nullptr) menu->endTargetMode();
}

void Client::runMenuOpcode(std::int32_t param1, std::int32_t param2, std::int32_t opcode,
                           std::int32_t identifier, const MiniMenuTarget& target,
                           const ComponentHandle& component) {
    MiniMenu* menu = miniMenu();
    MenuAction action;
    action.opcode = opcode;
    action.id = identifier;
    // param1 and param2 are stored under two readings: as a region tile, where 10 with a base of
    // 3200 becomes 3210, and as a child index and component id. The opcode decides which one
    // matters. For walk rows they are a canvas point, and the action is not sent.
    action.worldX = param1 + m_regionBaseX;
    action.worldY = param2 + m_regionBaseY;
    action.modifier = menuModifier();
    action.componentId = param2;
    action.childIndex = param1;
    if (menu != nullptr) {
        action.targetComponent = menu->targetComponentId();
        action.targetChild = menu->targetChildIndex();
        action.targetObject = menu->targetItemId();
    }

    const SceneOp scene = SceneOpOf(opcode);
    if (scene.subject != Subject::None) {
        std::shared_ptr<Npc> npc;
        if (scene.subject == Subject::Npc) {
            // If the NPC is gone by the time the row is picked, nothing is sent, no destination is
            // set and no script runs. Players get the same test below.
            npc = getNpc(identifier);
            if (!npc) return;
            // Examining reports the type the NPC currently resolves to, which can differ from
            // m_type, or -1 when there is none.
            if (opcode == 1003) {
                std::shared_ptr<const NpcType> type = npc->m_type;
                if (type) type = type->resolveMultiNpc();
                action.npcTypeId = type ? type->m_id : -1;
            }
        }
        if (scene.subject == Subject::Player && !getPlayer(identifier)) return;
        if (scene.destination) setDestination(param1, param2);
        (void)m_packetSender.menuAction(action);
        switch (scene.subject) {
            case Subject::Location:
                runLocationTrigger(identifier, target.tag);
                break;
            case Subject::Npc:
                runNpcTrigger(identifier);
                break;
            case Subject::Player:
                runPlayerTrigger(identifier);
                break;
            case Subject::GroundItem:
                runGroundItemTrigger(target);
                break;
            case Subject::None:
                break;
        }
        return;
    }

    switch (opcode) {
        case MiniMenu::OpWalk:
        case MiniMenu::OpCustomTile:
            // queueWalk replaces the whole of m_pendingWalk, so the option and text must be filled
            // in after it. A custom tile row has its script id in identifier; a plain walk stores
            // -1.
            queueWalk(opcode, opcode == MiniMenu::OpWalk ? -1 : identifier, param1, param2);
            m_pendingWalk.option = m_menuActionOption;
            m_pendingWalk.targetText = target.text;
            break;
        case 24:
            if (!component) return;
            if (component->contentType > 0 && !applyButtonContentType(component->contentType))
                return;
            (void)m_packetSender.menuAction(action);
            break;
        case EnterTargetOpcode:
            enterTargetModeFrom(param1, param2, target, component);
            break;
        case 26:
            closeModalInterfaces();
            break;
        case 28:
        case 29:
            (void)m_packetSender.menuAction(action);
            // The varp changes locally right after the packet is sent, without waiting for a
            // reply; 28 toggles it and 29 sets it.
            if (component) applyButtonVarp(*component, opcode == 28);
            break;
        case 30:
            // While m_pendingDialog holds a component, further presses are dropped, so the packet
            // is not repeated until something clears it.
            if (m_pendingDialog || !component) return;
            (void)m_packetSender.menuAction(action);
            m_pendingDialog = component;
            if (m_interfaceUpdates) m_interfaceUpdates->markForRedraw(*component);
            break;
        case 57:
        case 1007:
            componentOp(identifier, component, target.text, target.itemId);
            break;
        case 58:
            if (!component) return;
            // The component's script runs before the packet and gets identifier as opIndex; the
            // packet then carries the item id instead.
            if (!component->listener(Listener::OnTargetUse).empty()) {
                ScriptEvent event;
                event.component = component;
                event.args = component->listener(Listener::OnTargetUse);
                event.opIndex = identifier;
                event.opBase = target.text;
                scriptVM().runScriptEventWithBudget(event, TargetUseBudget);
            }
            action.id = target.itemId;
            (void)m_packetSender.menuAction(action);
            break;
        case FirstWorldMapElementOp:
        case FirstWorldMapElementOp + 1:
        case FirstWorldMapElementOp + 2:
        case FirstWorldMapElementOp + 3:
        case FirstWorldMapElementOp + 4:
            m_loadingSubsystems->worldMap->triggerElementOp(opcode, identifier, param1, param2);
            break;
        case MiniMenu::OpCustomNpc:
        case MiniMenu::OpCustomLocation:
        case MiniMenu::OpCustomGroundItem:
        case MiniMenu::OpCustomPlayer:
            // The entry builders put a custom row's script id in param1, leaving identifier for
            // the object.
            runCustomEntry(opcode, param1, identifier, target);
            break;
        default:
            break;
    }
}

void Client::enterTargetModeFrom(std::int32_t childIndex, std::int32_t componentId,
                                 const MiniMenuTarget& target, const ComponentHandle& component) {
    MiniMenu* menu = miniMenu();
    if (!component || menu == nullptr) return;
    // An earlier target mode has to be closed here, since executeMenuAction skips that step for
    // this row.
    menu->endTargetMode();
    const std::int32_t mask =
        (getComponentFlags(*component) >> Component::TargetMaskShift) & Component::TargetMaskBits;
    menu->enterTargetMode(componentId, childIndex, mask, target.itemId);
    std::string verb = getTargetVerb(*component);
    if (verb.empty()) verb = "null";
    // The older format ends with a white tag so that text appended after the green name turns
    // white again.
    const std::string name = component->newFormat
                                 ? colourTag(TargetNameColour) + component->opBase
                                 : colourTag(OlderTargetNameColour) + component->targetName +
                                       colourTag(TargetNameColour);
    menu->setTargetTexts(verb, name);
}

void Client::applyButtonVarp(const Component& component, bool toggle) {
    // Handles one script shape: the first value script must begin with op 5 followed by the varp
    // id, so {5, 173, 0} means varp 173. With any other shape no varp is touched.
    if (component.valueScripts.empty() || component.valueScripts[0].size() < 2 ||
        component.valueScripts[0][0] != ReadVarpOp)
        return;
    const std::int32_t id = component.valueScripts[0][1];
    // The id comes from the interface file: one outside the table is left alone.
    if (id < 0 || id >= VarpSlots) return;
    const std::int32_t old = readVarp(id);
    std::int32_t value = old;
    if (toggle) {
        value = 1 - old;
    } else {
        if (component.conditionValues.empty()) return;
        value = component.conditionValues[0];
    }
    // An unchanged value skips both the write and the client code that reacts to it.
    if (value == old) return;
    writeVarp(id, value);
    applyVarpClientCode(id);
}

void Client::runLocationTrigger(std::int32_t locationId, std::int64_t tag) {
    const std::shared_ptr<const LocType> type = getLocType(locationId);
    // Without a tag or a type the active location stays as it was, but the trigger script is still
    // run.
    if (tag != -1 && type) scriptVM().setActiveLoc(LocRef::fromTag(static_cast<SceneTagValue>(tag)));
    (void)runTriggerScript(LocationTrigger, locationId, type ? type->m_category : -1);
}

void Client::runNpcTrigger(std::int32_t index) {
    const std::shared_ptr<Npc> npc = getNpc(index);
    if (!npc) return;
    // The NPC must be active before the trigger runs, so that the script acts on this one. The
    // trigger is keyed by m_type itself, not by the resolved type used for the examine packet.
    scriptVM().setActiveNpc(index);
    const std::shared_ptr<const NpcType>& type = npc->m_type;
    (void)runTriggerScript(NpcTrigger, type ? type->m_id : -1, type ? type->m_category : -1);
}

void Client::runPlayerTrigger(std::int32_t index) {
    if (!getPlayer(index)) return;
    scriptVM().setActivePlayer(index);
    (void)runTriggerScript(PlayerTrigger, -1, -1);
}

std::shared_ptr<GroundItem> Client::groundItemOfTarget(const MiniMenuTarget& target) {
    if (target.tag == -1) return nullptr;
    const auto tag = static_cast<SceneTagValue>(target.tag);
    // Looks for the stack by tile, id and quantity. Of two equal stacks the first in the list is
    // returned; if the stack has gone or its quantity has changed since the menu was built, the
    // result is null.
    for (const std::shared_ptr<GroundItem>& item : groundItems(
             SceneObjectTag::getPlane(tag), SceneObjectTag::getX(tag), SceneObjectTag::getY(tag))) {
        if (item && item->id == target.itemId && item->quantity == target.itemQuantity) return item;
    }
    return nullptr;
}

void Client::setActiveGroundItemOf(const MiniMenuTarget& target) {
    const std::shared_ptr<GroundItem> item = groundItemOfTarget(target);
    if (!item) return;
    const auto tag = static_cast<SceneTagValue>(target.tag);
    // Packs the world tile with the plane from bit 28, x from bit 14 and y below: plane 1 at 3200,
    // 3300 gives 268435456 + 52428800 + 3300 = 320867556.
    const std::int32_t coord = SceneObjectTag::getPlane(tag) << 28 |
                               (SceneObjectTag::getX(tag) + m_regionBaseX) << 14 |
                               (SceneObjectTag::getY(tag) + m_regionBaseY);
    scriptVM().setActiveGroundItem(coord, item);
}

void Client::runGroundItemTrigger(const MiniMenuTarget& target) {
    setActiveGroundItemOf(target);
    const std::shared_ptr<const ObjType> type = getObjType(target.itemId);
    (void)runTriggerScript(GroundItemTrigger, type ? target.itemId : -1,
                           type ? type->m_category : -1);
}

// Makes the row's object active, then runs the script whose id is the first argument. A missing
// NPC or player ends the row, but when a location or ground item cannot be found the script still
// runs, with the active object left as it was.
void Client::runCustomEntry(std::int32_t opcode, std::int32_t scriptId, std::int32_t identifier,
                            const MiniMenuTarget& target) {
    ScriptVM& vm = scriptVM();
    switch (opcode) {
        case MiniMenu::OpCustomNpc:
            if (!getNpc(identifier)) return;
            vm.setActiveNpc(identifier);
            break;
        case MiniMenu::OpCustomLocation: {
            if (target.tag == -1) break;
            LocRef location = LocRef::fromTag(static_cast<SceneTagValue>(target.tag));
            if (!location.empty()) vm.setActiveLoc(std::move(location));
            break;
        }
        case MiniMenu::OpCustomGroundItem:
            setActiveGroundItemOf(target);
            break;
        case MiniMenu::OpCustomPlayer:
            if (!getPlayer(identifier)) return;
            vm.setActivePlayer(identifier);
            break;
        default:
            return;
    }
    ScriptEvent event;
    event.args = {ScriptValue(scriptId)};
    event.trigger = FirstCustomTrigger + (opcode - MiniMenu::OpCustomNpc);
    runScriptEvent(event);
}

// Here x and y are canvas coordinates, not a tile, which is why the walk has to be kept until the
// scene has resolved it. A new walk replaces one still waiting.
void Client::queueWalk(std::int32_t opcode, std::int32_t value, std::int32_t x, std::int32_t y) {
    m_pendingWalk = PendingWalk{opcode, value, x, y, {}, {}};
    // A chosen row walks to the tile the scene resolves for the menu's
    // opening point; otherwise the point itself is resolved.
    const MiniMenu* menu = miniMenu();
    if (menu != nullptr && menu->isOpen()) {
        Scene::requestWalkClick();
        return;
    }
    std::int32_t sceneX = 0;
    std::int32_t sceneY = 0;
    canvasToSceneClick(x, y, sceneX, sceneY);
    (void)Scene::setClickPosition(sceneX, sceneY, true);
}

void Client::completePendingWalk(std::int32_t x, std::int32_t y, std::int32_t plane) {
    // The walk is copied out and cleared first, so a walk queued by the script below is not wiped
    // afterwards.
    const PendingWalk walk = m_pendingWalk;
    m_pendingWalk = PendingWalk{};
    if (walk.opcode == MiniMenu::OpWalk) {
        const bool shift = m_pointerEventServices->isKeyHeld(PointerEventServices::ShiftKey);
        const bool ctrl = m_pointerEventServices->isKeyHeld(PointerEventServices::CtrlKey);
        // Ctrl alone gives 1, ctrl with shift gives 2, and shift alone gives 0, the same as no
        // key.
        const std::int32_t mode = shift && ctrl ? 2 : ctrl && !shift ? 1 : 0;
        (void)m_packetSender.walkHere(x + m_regionBaseX, y + m_regionBaseY, mode);
        setDestination(x, y);
        showWalkCross(walk);
        return;
    }
    if (walk.opcode != MiniMenu::OpCustomTile) return;
    // Custom tile scripts get a coordinate inside the 104 by 104 region on planes 0 to 3; for a
    // result outside it there is no script and no cross.
    if (plane < 0 || plane > 3 || x < 0 || y < 0 || x > 103 || y > 103) return;
    scriptVM().setActiveCoord(plane, x + m_regionBaseX, y + m_regionBaseY);
    ScriptEvent event;
    event.args = {ScriptValue(walk.value)};
    event.trigger = CustomTileTrigger;
    runScriptEvent(event);
    showWalkCross(walk);
}

// Takes the caller's copy of the walk, because m_pendingWalk has already been reset by now and no
// longer holds the option and text to show.
void Client::showWalkCross(const PendingWalk& walk) {
    MiniMenu* menu = miniMenu();
    if (menu == nullptr) return;
    // A pointer shows the cross where it pressed; a touch, where the scene
    // found the tile.
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (m_gestureHandler.isMouseLike()) {
        x = m_gestureFields.pressX;
        y = m_gestureFields.pressY;
    } else {
        sceneClickToCanvas(Scene::getClickX(), Scene::getClickY(), x, y);
    }
    menu->showClickCross(x, y, WalkCrossKind, walk.targetText, walk.option);
}

}  // namespace mrth::tarnwick
