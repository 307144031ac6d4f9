// Ops 1200-1399 (2200-2399 by id): objects and models shown by a
// component, its options, drag settings and option keys.
#include <array>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/script/ScriptComponentOps.h"

namespace mrth::tarnwick {

namespace {

using componentops::fail;
using componentops::isSet;
using componentops::redraw;
using componentops::services;

// The ten options use slots 0 to 9, so the target's keys come right after them. Each per-slot key
// array needs at least 11 entries.
constexpr std::int32_t TargetKeySlot = 10;
constexpr std::int32_t KeyPairsWithoutId = 5;

// Ops 1200, 1205, 1212, 1213; mode -1 means 1, or 3 for a stackable object.
void showObject(ScriptVM& vm, const ComponentHandle& component, std::int32_t objectId,
                std::int32_t quantity, std::int32_t mode) {
    Component& c = *component;
    c.objectId = objectId;
    c.objectQuantity = quantity;
    const std::shared_ptr<const ObjType> object = getObjType(objectId);
    // For an unknown object the id and quantity are still stored, but angles, offsets and zoom
    // keep their earlier values.
    if (object) {
        c.modelAngleX = object->m_xan2d;
        c.modelAngleZ = object->m_zan2d;
        c.modelAngleY = object->m_yan2d;
        c.modelOffsetX = object->m_offsetX2d;
        c.modelOffsetY = object->m_offsetY2d;
        // Held in 64 bits so that the multiplication by 32 below cannot overflow.
        const std::int64_t zoom = object->m_zoom2d;
        const std::int32_t base = c.modelBaseWidth > 0 ? c.modelBaseWidth : c.rawWidth;
        // The zoom is scaled against a base width of 32: a zoom of 2000 stays 2000 at width 32 and
        // becomes 1000 at width 64. A width of zero or less leaves it unscaled, which also avoids
        // dividing by zero.
        const std::int64_t scaled = base > 0 ? zoom * 32 / base : zoom;
        c.modelZoom = static_cast<std::int32_t>(scaled);
    }
    if (mode < 0) mode = object && object->m_stackable == 1 ? 3 : 1;
    c.objectCountMode = mode;
    // The hosted slot is released before the field is set to -1, while the component still records
    // which slot it was.
    if (c.type == Component::TypeSprite && c.hostedSlot != -1)
        services(vm).releaseHostedSlot(component);
    c.hostedSlot = -1;
}

ScriptOpResult objectOrModel(ScriptVM& vm, std::int32_t opcode, const ComponentHandle& component) {
    Component& c = *component;
    // Every op here changes what is shown, so one request covers them all. Unknown opcodes were
    // turned away in execute and cause no redraw.
    redraw(vm, c);
    switch (opcode) {
        case 1200:
        case 1205:
        case 1212: {
            const std::int32_t quantity = vm.popInt();
            const std::int32_t object = vm.popInt();
            // Op 1200 passes -1 so that the object decides the mode; 1205 and 1212 fix it at 0 and
            // 3.
            showObject(vm, component, object, quantity,
                       opcode == 1200   ? -1
                       : opcode == 1205 ? 0
                                        : 3);
            return ScriptOpResult::Continue;
        }
        case 1213: {
            const std::int32_t mode = vm.popInt();
            const std::int32_t quantity = vm.popInt();
            const std::int32_t object = vm.popInt();
            // Clamped because a negative mode would make showObject choose by stackability. A
            // script's -1 therefore means 0 here.
            showObject(vm, component, object, quantity, std::max(mode, 0));
            return ScriptOpResult::Continue;
        }
        case 1201:
            c.modelType = 2;
            c.modelId = vm.popInt();
            return ScriptOpResult::Continue;
        case 1202:
            c.modelType = 3;
            // Nothing is popped: under type 3 the id is the local appearance hash, not a number
            // from the script.
            c.modelId = services(vm).localAppearanceHash();
            return ScriptOpResult::Continue;
        default:
            return ScriptOpResult::UnknownOp;
    }
}

// Looks at all slots again, because emptying one slot says nothing about the others.
void recomputeHasKeys(Component& c) {
    c.hasOptionKeys = false;
    for (const auto& keys : c.optionKeyCodes) c.hasOptionKeys = c.hasOptionKeys || !keys.empty();
}

// Replaces a slot's keys with the pairs (key, modifier) up to the first
// negative key.
void bindKeys(Component& c, std::int32_t slot, const std::int32_t* pairs, std::int32_t count) {
    // Codes and modifiers are parallel lists: entry i of one belongs to entry i of the other, so
    // they are cleared and filled together.
    auto& codes = c.optionKeyCodes[static_cast<std::size_t>(slot)];
    auto& modifiers = c.optionKeyModifiers[static_cast<std::size_t>(slot)];
    codes.clear();
    modifiers.clear();
    // Pairs (65, 1), (-1, 0) bind one key. A negative first key binds none, which is how a script
    // removes a slot's keys.
    for (std::int32_t i = 0; i < count && pairs[2 * i] >= 0; ++i) {
        codes.push_back(pairs[2 * i]);
        modifiers.push_back(pairs[2 * i + 1] & 0xff);
    }
    // Set even when no key was bound. Ops 1352 to 1355 fail until this has happened once.
    c.optionKeysMade = true;
    recomputeHasKeys(c);
}

// The slot of option n (1..10); -1 for any other n.
std::int32_t optionSlot(std::int32_t option) {
    return option >= 1 && option <= 10 ? option - 1 : -1;
}

ScriptOpResult optionKeys(ScriptVM& vm, std::int32_t opcode, Component& c) {
    switch (opcode) {
        case 1350: {
            // Without an id the op always takes five pairs, ten integers, so a script with fewer
            // keys must fill up with a negative key. By id it takes one pair.
            const std::int32_t pairCount = vm.byId() ? 1 : KeyPairsWithoutId;
            std::array<std::int32_t, 2 * KeyPairsWithoutId> pairs{};
            // Filled from the back, because the last value pushed is on top. The option number
            // lies beneath the pairs and is popped after them.
            for (std::int32_t i = 2 * pairCount - 1; i >= 0; --i)
                pairs[static_cast<std::size_t>(i)] = vm.popInt();
            const std::int32_t slot = optionSlot(vm.popInt());
            if (slot < 0) return fail(vm);
            bindKeys(c, slot, pairs.data(), pairCount);
            return ScriptOpResult::Continue;
        }
        case 1351: {
            std::array<std::int32_t, 2> pair{};
            pair[1] = vm.popInt();
            pair[0] = vm.popInt();
            bindKeys(c, TargetKeySlot, pair.data(), 1);
            return ScriptOpResult::Continue;
        }
        case 1352:
        case 1353: {
            std::int32_t period = 0;
            std::int32_t delay = 0;
            std::int32_t slot = TargetKeySlot;
            if (opcode == 1352) {
                // The two ops push in different orders: 1352 takes option, period, delay, while
                // 1353 takes delay, period.
                delay = vm.popInt();
                period = vm.popInt();
                slot = optionSlot(vm.popInt());
            } else {
                period = vm.popInt();
                delay = vm.popInt();
            }
            // Tested after the pops, so the arguments are off the stack in either case. Needs an
            // earlier 1350 or 1351 on this component.
            if (!c.optionKeysMade || slot < 0) return fail(vm);
            c.optionKeyPeriods[static_cast<std::size_t>(slot)] = period;
            c.optionKeyDelays[static_cast<std::size_t>(slot)] = delay;
            return ScriptOpResult::Continue;
        }
        case 1354:
        case 1355: {
            const std::int32_t slot = opcode == 1354 ? optionSlot(vm.popInt()) : TargetKeySlot;
            if (!c.optionKeysMade || slot < 0) return fail(vm);
            // The largest value puts the next firing as far off as the field can express.
            c.optionKeyNextFire[static_cast<std::size_t>(slot)] =
                std::numeric_limits<std::int32_t>::max();
            return ScriptOpResult::Continue;
        }
        default:
            return ScriptOpResult::UnknownOp;
    }
}

ScriptOpResult options(ScriptVM& vm, std::int32_t opcode, Component& c) {
    switch (opcode) {
        case 1300: {
            std::string text = vm.popString();
            const std::int32_t option = vm.popInt();
            // Options are numbered from 1 in scripts and from 0 in the component, so option 1 is
            // stored at 0. A number outside 1 to 10 is ignored, whereas op 1350 fails on it.
            if (option >= 1 && option <= 10) c.setOption(option - 1, std::move(text));
            return ScriptOpResult::Continue;
        }
        case 1301: {
            const std::int32_t child = vm.popInt();
            const std::int32_t id = vm.popInt();
            // The child index was pushed last. With -1 the drag area is the component with that id
            // itself.
            c.dragArea = vm.host().getComponentChild(id, child);
            return ScriptOpResult::Continue;
        }
        case 1302:
            c.dragInPlace = isSet(vm.popInt());
            return ScriptOpResult::Continue;
        case 1303:
            c.dragDeadZone = vm.popInt();
            return ScriptOpResult::Continue;
        case 1304:
            c.dragDeadTime = vm.popInt();
            return ScriptOpResult::Continue;
        case 1305:
            c.opBase = vm.popString();
            return ScriptOpResult::Continue;
        case 1306:
            c.targetVerb = vm.popString();
            return ScriptOpResult::Continue;
        case 1307:
            // Clears only the option texts; the base text, target verb and key bindings stay.
            c.options.clear();
            return ScriptOpResult::Continue;
        case 1308:
            c.tapGuard = isSet(vm.popInt());
            return ScriptOpResult::Continue;
        case 1309:
            c.wheelAnywhere = isSet(vm.popInt());
            return ScriptOpResult::Continue;
        default:
            return optionKeys(vm, opcode, c);
    }
}

// Must list the same opcodes as the switches of objectOrModel, options and optionKeys. An op added
// there but not here is refused before it gets that far.
bool isKnown(std::int32_t opcode) {
    if (opcode < 1300)
        return (opcode >= 1200 && opcode <= 1202) || opcode == 1205 || opcode == 1212 ||
               opcode == 1213;
    return opcode <= 1309 || (opcode >= 1350 && opcode <= 1355);
}

}  // namespace

// The opcode is tested before the component is popped, so an unknown op leaves the stack as it
// was.
ScriptOpResult ScriptOps1200::execute(ScriptVM& vm, std::int32_t opcode, bool secondary) {
    if (!isKnown(opcode)) return ScriptOpResult::UnknownOp;
    const ComponentHandle component = vm.popComponent(secondary);
    if (!component) return ScriptOpResult::Abort;
    return opcode < 1300 ? objectOrModel(vm, opcode, component) : options(vm, opcode, *component);
}

}  // namespace mrth::tarnwick
