/*
 * Attaches interface components to npcs, players, locations and tiles, finds them again by key and
 * removes them, and passes world map and minimap opcodes on to the host's attachment services. The
 * components sit in slots of a TileSlotGrid. For actors the services keep the link from actor and
 * key to slot, while for locations and tiles the grid itself is searched by key, tile and layer.
 * Targets come from the VM's active npc, player or location, or from a popped coordinate, so a
 * script has to choose the active one first. install must run before the VM can reach either
 * group.
 */
#include "tarnwick/morvith3/script/ScriptOps7200.h"

#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/TileSlotGrid.h"
#include "tarnwick/morvith3/script/ScriptHost.h"

namespace mrth::tarnwick {
namespace {

using ActorKind = ScriptAttachmentServices::ActorKind;

// Both limits are inclusive: npc index 65535 and player index 2047 are still accepted.
constexpr std::int32_t MaxNpcIndex = 65535;
constexpr std::int32_t MaxPlayerIndex = 2047;

// The active actor of the kind, or -1 when the VM names none.
std::int32_t ActiveActor(ScriptVM& vm, ScriptAttachmentServices& services, ActorKind kind) {
    const std::int32_t index = kind == ActorKind::Npc ? vm.activeNpc : vm.activePlayer;
    const std::int32_t last = kind == ActorKind::Npc ? MaxNpcIndex : MaxPlayerIndex;
    if (index < 0 || index > last || !services.hasActor(kind, index)) return -1;
    return index;
}

// The five ints of an attach op, popped in reverse of their push order.
struct AttachArgs {
    std::int32_t key = 0;
    std::int32_t stage = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The top int is popped and dropped, but it must be taken off to reach the rest. Pushing 7, 1, 30,
// 20, 0 gives key 7, stage 1, width 30 and height 20.
AttachArgs PopAttachArgs(ScriptVM& vm) {
    AttachArgs args;
    (void)vm.popInt();
    args.height = vm.popInt();
    args.width = vm.popInt();
    args.stage = vm.popInt();
    args.key = vm.popInt();
    return args;
}

// Sizes and stages the new root; pushes the slot (-1 stays -1).
void FinishAttach(ScriptVM& vm, TileSlotGrid* grid, std::int32_t slot, const AttachArgs& args) {
    if (slot >= 0 && grid != nullptr) {
        // A slot may have no root component; its number is still pushed below.
        if (const ComponentHandle& root = grid->slots().root(slot)) {
            root->rawWidth = args.width;
            root->rawHeight = args.height;
            root->overlayStage = args.stage;
        }
    }
    vm.pushInt(slot);
}

// Gives the actor a new slot under the key. A slot already held under that key is freed first, or
// it would stay taken in the grid with nothing left pointing to it.
std::int32_t AttachToActor(ScriptAttachmentServices& services, TileSlotGrid& grid, ActorKind kind,
                           std::int32_t index, std::int32_t key) {
    const std::int32_t old = services.findActorSlot(kind, index, key);
    if (old >= 0) grid.freeEntry(old);
    const std::int32_t slot = grid.allocateEntry();
    services.setActorSlot(kind, index, key, slot);
    return slot;
}

ScriptOpResult ActorOp(ScriptVM& vm, std::int32_t opcode, ActorKind kind) {
    ScriptAttachmentServices& services = vm.host().attachmentServices();
    TileSlotGrid* const grid = services.tileSlotGrid();
    // Subtracting the base maps both actor kinds to the same offsets: 0 attaches, 5 finds and 10
    // removes. For example, 7208 minus 7203 is 5.
    const std::int32_t base = kind == ActorKind::Npc ? 7200 : 7203;
    switch (opcode - base) {
        case 0: {
            const AttachArgs args = PopAttachArgs(vm);
            const std::int32_t index = ActiveActor(vm, services, kind);
            // The operands are already popped at this point, so a missing actor or grid only turns
            // the answer into -1.
            const std::int32_t slot = index < 0 || grid == nullptr
                                          ? -1
                                          : AttachToActor(services, *grid, kind, index, args.key);
            FinishAttach(vm, grid, slot, args);
            break;
        }
        case 5: {
            const std::int32_t key = vm.popInt();
            const std::int32_t index = ActiveActor(vm, services, kind);
            vm.pushInt(index < 0 ? -1 : services.findActorSlot(kind, index, key));
            break;
        }
        default: {
            const std::int32_t key = vm.popInt();
            const std::int32_t index = ActiveActor(vm, services, kind);
            // Removing pushes nothing, so a missing actor or an unknown key ends the op silently.
            if (index < 0) break;
            const std::int32_t slot = services.findActorSlot(kind, index, key);
            if (slot < 0) break;
            // The grid entry is freed while the slot number is at hand; removeActorSlot then drops
            // the actor's link to it.
            if (grid != nullptr) grid->freeEntry(slot);
            services.removeActorSlot(kind, index, key);
            break;
        }
    }
    return ScriptOpResult::Continue;
}

// The tile and layer of the active location; false without one.
bool ActiveLocTile(const ScriptVM& vm, std::int32_t& level, std::int32_t& x, std::int32_t& y,
                   std::int32_t& layer) {
    // A layer of NoLayer or above means no location is active, and the outputs are then left
    // unchanged.
    if (vm.activeLoc.m_layer >= LocRef::NoLayer) return false;
    level = vm.activeLoc.m_plane;
    x = vm.activeLoc.m_x;
    y = vm.activeLoc.m_y;
    layer = vm.activeLoc.m_layer;
    return true;
}

// Handles locations and tiles together, as they differ only in where tile and layer come from. The
// key or the attach values are popped first; the tile ops have a coordinate below them, the
// location ops do not.
ScriptOpResult TileOp(ScriptVM& vm, std::int32_t opcode) {
    ScriptAttachmentServices& services = vm.host().attachmentServices();
    TileSlotGrid* const grid = services.tileSlotGrid();
    const bool onLoc = opcode == 7201 || opcode == 7206 || opcode == 7211;
    AttachArgs args;
    std::int32_t key = 0;
    if (opcode == 7201 || opcode == 7204) {
        args = PopAttachArgs(vm);
        key = args.key;
    } else {
        key = vm.popInt();
    }
    std::int32_t level = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Location ops replace this layer with the location's own, while tile ops keep it.
    std::int32_t layer = TileSlotGrid::TileLayer;
    bool found = false;
    if (onLoc) {
        found = ActiveLocTile(vm, level, x, y, layer);
    } else {
        const std::int32_t coord = vm.popInt();
        found = services.toLocalTile(coord, level, x, y);
        // A tile attach needs an active coordinate, whatever was popped.
        if (opcode == 7204 && vm.activeCoord == -1) found = false;
    }
    // From here on found also implies a grid, which the dereferences below rely on.
    found = found && grid != nullptr;
    switch (opcode) {
        case 7201:
        case 7204:
            FinishAttach(vm, grid, found ? grid->attach(key, level, x, y, layer) : -1, args);
            break;
        case 7206:
        case 7209:
            vm.pushInt(found ? grid->find(key, level, x, y, layer) : -1);
            break;
        default:
            // 7211 and 7214 end here; with no tile or no grid they do nothing and push nothing.
            if (found) grid->remove(key, level, x, y, layer);
            break;
    }
    return ScriptOpResult::Continue;
}

}  // namespace

ScriptOpResult ScriptOps7200::execute(ScriptVM& vm, std::int32_t opcode, bool /*secondary*/) {
    switch (opcode) {
        case 7200:
        case 7205:
        case 7210:
            return ActorOp(vm, opcode, ActorKind::Npc);
        case 7203:
        case 7208:
        case 7213:
            return ActorOp(vm, opcode, ActorKind::Player);
        case 7201:
        case 7204:
        case 7206:
        case 7209:
        case 7211:
        case 7214:
            return TileOp(vm, opcode);
        default:
            break;
    }
    // The returned bool tells whether the services handled the opcode; the filled-in result counts
    // only when it is true.
    if (opcode >= 7250 && opcode <= 7264) {
        ScriptOpResult result = ScriptOpResult::UnknownOp;
        return vm.host().attachmentServices().minimapOp(vm, opcode, result)
                   ? result
                   : ScriptOpResult::UnknownOp;
    }
    return ScriptOpResult::UnknownOp;
}

// Opcodes 6641 to 6692 fall between the two accepted ranges and answer UnknownOp without asking
// the host.
ScriptOpResult ScriptOps7200::executeWorldMap(ScriptVM& vm, std::int32_t opcode,
                                              bool /*secondary*/) {
    if ((opcode >= 6600 && opcode <= 6640) || (opcode >= 6693 && opcode <= 6699)) {
        ScriptOpResult result = ScriptOpResult::UnknownOp;
        return vm.host().attachmentServices().worldMapOp(vm, opcode, result)
                   ? result
                   : ScriptOpResult::UnknownOp;
    }
    return ScriptOpResult::UnknownOp;
}

// A group number is the opcode divided by 100, so 66 covers 6600 to 6699 and 72 covers 7200 to
// 7299.
void ScriptOps7200::install(ScriptVM& vm) {
    vm.setOpGroup(66, &ScriptOps7200::executeWorldMap);
    vm.setOpGroup(72, &ScriptOps7200::execute);
}

}  // namespace mrth::tarnwick
