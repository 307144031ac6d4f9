// Ops 1600-1899 (active slot) and 2600-2899 (by id): what a component,
// its text field and its web message hold; ops 1900-1999 (2900-2999 by
// id): resize listeners and options fired from a script.
#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include "tarnwick/morvith3/interface/TextField.h"
#include "tarnwick/morvith3/script/ScriptComponentOps.h"
#include "web/WebMessage.h"

namespace mrth::tarnwick {

namespace {

using componentops::fail;
using componentops::services;

// Bounds resize listeners that fire op 1927 again. A script at depth 9 may still queue an event of
// depth 10, but a script at depth 10 is aborted.
constexpr std::int32_t MaxResizeNesting = 10;

// The range counts glyphs and not bytes, so the cut is made before the conversion to UTF-8 and
// cannot split a character's bytes. The range must satisfy start <= end <= glyph count, as
// subspan() does not check it.
std::string selectedText(const TextField& field) {
    const TextField::Range range = field.selectionRange();
    const std::span<const TextGlyph> glyphs(field.layout.m_glyphs);
    return glyphsToUtf8(glyphs.subspan(range.start, range.end - range.start));
}

// Keeps the low 32 bits and reads them as signed: 4294967301 becomes 5 and 4294967295 becomes -1.
// Large lengths and positions therefore wrap and do not clamp.
std::int32_t low32(std::uint64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// Ops 1617-1634 that push one int of a text field, 0 without one.
std::int32_t textFieldInt(const TextField* field, std::int32_t opcode) {
    // A component without a text field still pushes one int, so the script finds the same stack
    // depth either way.
    if (field == nullptr) return 0;
    switch (opcode) {
        case 1617:
            return static_cast<std::int32_t>(field->selectedTextColour);
        case 1618:
            return static_cast<std::int32_t>(field->selectionColour);
        case 1620:
            return static_cast<std::int32_t>(field->hintColour);
        case 1621:
            return field->layout.m_width;
        case 1622:
            return field->layout.m_maxLines;
        case 1623:
            return low32(field->maxLength);
        case 1624:
            return field->focused ? 1 : 0;
        case 1625:
            return field->focusable ? 1 : 0;
        case 1628:
            return low32(field->caret);
        case 1629:
            return static_cast<std::int32_t>(field->layout.m_wrapMode);
        case 1630:
            return field->enterMode;
        case 1631:
            return field->inputMode;
        // query1600() answers 1619, 1626, 1627, 1633 and 1634 itself, which leaves only 1632 for
        // this branch. A new op needs its own case above, or it would report the masking.
        default:  // 1632
            return static_cast<std::int32_t>(field->layout.m_masking);
    }
}

// Ops 1600-1634; byId: 2602 gives the selection.
ScriptOpResult query1600(ScriptVM& vm, std::int32_t opcode, const Component& c, bool byId) {
    // Null unless the component's type is the text field type, even when textField is set. The
    // cases below test this pointer and not the type.
    const TextField* field = c.type == Component::TypeTextField ? c.textField.get() : nullptr;
    switch (opcode) {
        case 1600:
            vm.pushInt(c.scrollX);
            break;
        case 1601:
            vm.pushInt(c.scrollY);
            break;
        case 1602:
            // A component that is no text field gives its own text. For a text field, 1602 gives
            // the whole content and 2602 only the selected part.
            vm.pushString(field == nullptr ? c.text
                          : byId           ? selectedText(*field)
                                           : field->textUtf8());
            break;
        case 1603:
            vm.pushInt(c.scrollWidth);
            break;
        case 1604:
            vm.pushInt(c.scrollHeight);
            break;
        case 1605:
            vm.pushInt(c.modelZoom);
            break;
        case 1606:
            vm.pushInt(c.modelAngleX);
            break;
        case 1607:
            vm.pushInt(c.modelAngleY);
            break;
        case 1608:
            vm.pushInt(c.modelAngleZ);
            break;
        case 1609:
            vm.pushInt(c.transparency);
            break;
        case 1610:
            vm.pushInt(c.transparency2);
            break;
        case 1611:
            vm.pushInt(c.colour);
            break;
        case 1612:
            vm.pushInt(c.activeColour);
            break;
        case 1613:
            vm.pushInt(c.fillMode);
            break;
        case 1614:
            vm.pushInt(c.modelInScene ? 1 : 0);
            break;
        case 1615:
            vm.pushInt(c.arcStart);
            break;
        case 1616:
            vm.pushInt(c.arcEnd);
            break;
        case 1619:
            vm.pushString(field != nullptr ? glyphsToUtf8(field->hintLayout.m_glyphs)
                                           : std::string());
            break;
        case 1626:
            // Gives the selection in both forms, unlike 1602, where only the by-id form does.
            vm.pushString(field != nullptr ? selectedText(*field) : std::string());
            break;
        case 1627: {
            // The caret can lie on either side of the anchor, so the two are sorted: caret 7 and
            // anchor 3 push 3 and then 7, leaving the end on top. Without a field two zeros are
            // pushed, which keeps the number of results at two.
            const std::uint64_t caret = field != nullptr ? field->caret : 0;
            const std::uint64_t anchor = field != nullptr ? field->anchor : 0;
            vm.pushInt(low32(std::min(caret, anchor)));
            vm.pushInt(low32(std::max(caret, anchor)));
            break;
        }
        case 1633:
        case 1634: {
            // Without a field the argument stays where the result would be.
            if (field == nullptr) break;
            const std::int32_t value = vm.popInt();
            if (opcode == 1633) {
                // The test for negative values has to come before the cast to size_t, which would
                // turn them into huge indexes. A key outside the table gives 0.
                const bool known =
                    value >= 0 && value < static_cast<std::int32_t>(TextField::KeyActionCount);
                vm.pushInt(known ? static_cast<std::int32_t>(
                                       field->keyActions[static_cast<std::size_t>(value)])
                                 : 0);
            } else {
                // The mask leaves 0-65535, so no test for negative values is needed: 65601 becomes
                // 65, and -1 becomes 65535. A character past the end of the table gives 0.
                const std::int32_t character = value & 0xffff;
                const bool known =
                    character < static_cast<std::int32_t>(TextField::CharActionCount);
                vm.pushInt(known ? static_cast<std::int32_t>(
                                       field->charActions[static_cast<std::size_t>(character)])
                                 : 0);
            }
            break;
        }
        default:
            if (opcode > 1634) return ScriptOpResult::UnknownOp;
            vm.pushInt(textFieldInt(field, opcode));
            break;
    }
    return ScriptOpResult::Continue;
}

// The web message's value under key, when the component shows one.
const WebMessageValue* messageValue(const Component& c, const std::string& key) {
    // Null covers three cases: a component of another type, no message, and a key that is not in
    // the message. The result points into the map, so callers should take the value at once and
    // not keep the pointer.
    if (c.type != Component::TypeSpecial || !c.webMessage) return nullptr;
    const auto& meta = c.webMessage->meta();
    const auto found = meta.find(key);
    return found == meta.end() ? nullptr : &found->second;
}

ScriptOpResult query1700(ScriptVM& vm, std::int32_t opcode, const Component& c) {
    switch (opcode) {
        case 1700:
            vm.pushInt(c.objectId);
            return ScriptOpResult::Continue;
        case 1701:
            // An objectId of -1 means no object, so the quantity is reported as 0 whatever
            // objectQuantity holds.
            vm.pushInt(c.objectId == -1 ? 0 : c.objectQuantity);
            return ScriptOpResult::Continue;
        case 1702:
            vm.pushInt(c.childIndex);
            return ScriptOpResult::Continue;
        case 1707:
            vm.pushInt(c.webMessage && c.webMessage->state() == WebMessage::Ready ? 1 : 0);
            return ScriptOpResult::Continue;
        case 1708: {
            // The key is popped as part of the call, so it leaves the stack even when there is no
            // message to search. A missing key and a value that is not an int both give -1, which
            // a script cannot tell from a stored -1.
            const WebMessageValue* value = messageValue(c, vm.popString());
            const auto* number = value != nullptr ? std::get_if<std::int32_t>(value) : nullptr;
            vm.pushInt(number != nullptr ? *number : -1);
            return ScriptOpResult::Continue;
        }
        case 1709: {
            const WebMessageValue* value = messageValue(c, vm.popString());
            // The counterpart of 1708 for strings: a value of another type is not converted but
            // gives an empty string.
            const auto* text = value != nullptr ? std::get_if<std::string>(value) : nullptr;
            vm.pushString(text != nullptr ? *text : std::string());
            return ScriptOpResult::Continue;
        }
        default:
            return ScriptOpResult::UnknownOp;
    }
}

ScriptOpResult query1800(ScriptVM& vm, std::int32_t opcode, const Component& c) {
    switch (opcode) {
        case 1800:
            // The flags come from the game services and not from the component directly. The shift
            // moves the target mask down to bit 0 and the mask drops the flags above it.
            vm.pushInt((services(vm).componentFlags(c) >> Component::TargetMaskShift) &
                       Component::TargetMaskBits);
            return ScriptOpResult::Continue;
        case 1801: {
            const std::int32_t option = vm.popInt();
            // Scripts count options from 1, so option 1 reads options[0], and with three options 4
            // gives an empty string. The lower test keeps 0 from becoming index -1.
            const bool inRange =
                option >= 1 && static_cast<std::size_t>(option) <= c.options.size();
            vm.pushString(inRange ? c.options[static_cast<std::size_t>(option - 1)]
                                  : std::string());
            return ScriptOpResult::Continue;
        }
        case 1802:
            vm.pushString(c.opBase);
            return ScriptOpResult::Continue;
        default:
            return ScriptOpResult::UnknownOp;
    }
}

// Lists the ops that the three query functions answer, gaps included, such as 1703-1706. A new
// case there also has to be added here, or execute() will refuse the op.
bool isKnownQuery(std::int32_t op) {
    return (op >= 1600 && op <= 1634) || (op >= 1700 && op <= 1702) || (op >= 1707 && op <= 1709) ||
           (op >= 1800 && op <= 1802);
}

// Neither op runs anything here: 1927 hands an event to the game services, and 1928 adds an entry
// to the VM's pending list.
ScriptOpResult fireFromScript(ScriptVM& vm, std::int32_t opcode, bool secondary) {
    if (opcode == 1927) {
        if (vm.nestingDepth >= MaxResizeNesting) {
            vm.status.SetFormatted(1, "Too many nested script calls from resize listeners");
            return ScriptOpResult::Abort;
        }
        const ComponentHandle component = vm.popComponent(secondary);
        if (!component) return ScriptOpResult::Abort;
        const ListenerList& onResize = component->listener(Listener::OnResize);
        // A component without a resize listener is no error; the script simply goes on.
        if (onResize.empty()) return ScriptOpResult::Continue;
        ScriptEvent event;
        // The whole list goes along, with the script id in slot 0 and the arguments after it, as
        // the listener ops store it.
        event.args = onResize;
        event.component = component;
        event.trigger = ScriptEvent::ComponentTrigger;
        // One deeper than the running script. Without this step the nesting limit above would
        // never be reached through resize listeners.
        event.nestingDepth = vm.nestingDepth + 1;
        services(vm).queueScriptEvent(std::move(event));
        return ScriptOpResult::Continue;
    }
    if (opcode != 1928) return ScriptOpResult::UnknownOp;
    const std::int32_t option = vm.popInt();
    // Checked before the component is looked up, so a bad number aborts with its own message.
    if (option < 1 || option > 10) {
        vm.status.SetFormatted(1, "Component option number must be between 1 and 10");
        return ScriptOpResult::Abort;
    }
    ComponentHandle component;
    if (vm.byId()) {
        // The child index was pushed last and so comes off before the id.
        const std::int32_t child = vm.popInt();
        const std::int32_t id = vm.popInt();
        component = vm.host().getComponentChild(id, child);
    } else {
        component = vm.activeComponents[secondary ? 1 : 0];
    }
    if (!component) return fail(vm);
    // Stores ids and not the handle, together with the object id the component has at this moment.
    vm.pendingComponentOps.push_back(
        {option, component->id, component->childIndex, component->objectId});
    return ScriptOpResult::Continue;
}

}  // namespace

ScriptOpResult ScriptOps1600::execute(ScriptVM& vm, std::int32_t opcode, bool secondary) {
    if (opcode < 2000 && opcode >= 1900) return fireFromScript(vm, opcode, secondary);
    const bool byId = opcode >= 2500;
    // Has to come before the mapping below, where 2702 would turn into 1702 and push a component's
    // childIndex. Here the popped id is only tested for an open sub-interface.
    if (opcode == 2702) {
        const std::int32_t id = vm.popInt();
        vm.pushInt(services(vm).isSubInterfaceOpen(id) ? 1 : 0);
        return ScriptOpResult::Continue;
    }
    // Takes no argument. Mapped to 1706 it would be refused as unknown.
    if (opcode == 2706) {
        vm.pushInt(services(vm).rootInterface());
        return ScriptOpResult::Continue;
    }
    // By-id ops share the code of the active-slot ops: 2602 becomes 1602. Only byId remembers
    // which form was called.
    const std::int32_t query = byId ? opcode - 1000 : opcode;
    // Must stay ahead of the pop in the next statement, so that an unknown op does not consume an
    // id.
    if (!isKnownQuery(query)) return ScriptOpResult::UnknownOp;
    const ComponentHandle component = byId ? vm.resolveComponent(vm.popInt(), true, secondary)
                                           : vm.activeComponents[secondary ? 1 : 0];
    if (!component) return fail(vm);
    // isKnownQuery() has limited the query to 1600-1802, so two comparisons are enough to choose
    // the function.
    if (query < 1700) return query1600(vm, query, *component, byId);
    if (query < 1800) return query1700(vm, query, *component);
    return query1800(vm, query, *component);
}

}  // namespace mrth::tarnwick
