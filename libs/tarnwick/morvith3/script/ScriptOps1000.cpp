// Ops 1000-1199 (2000-2199 by id): a component's position, size,
// visibility and appearance, its text field's settings and its web message.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "tarnwick/morvith3/interface/TextField.h"
#include "tarnwick/morvith3/interface/TextInputFocus.h"
#include "tarnwick/morvith3/script/ScriptComponentOps.h"
#include "web/WebMessage.h"

namespace mrth::tarnwick {

namespace {

using componentops::fail;
using componentops::isSet;
using componentops::redraw;
using componentops::services;

// Stored without comparing, then drawn again.
template <typename T>
ScriptOpResult storeAndRedraw(ScriptVM& vm, Component& component, T& field, T value) {
    // The caller's pop has already run when the body starts, so the field is written only after
    // its value has left the stack.
    field = value;
    redraw(vm, component);
    return ScriptOpResult::Continue;
}

// Negative positions become 0. Without the clamp, -5 would turn into a huge unsigned index.
std::uint64_t textIndex(std::int32_t value) {
    return static_cast<std::uint64_t>(std::max(value, 0));
}

// The layout rows: redraw and lay out; a layer named by id also lays out
// its children.
void relayout(ScriptVM& vm, const ComponentHandle& component) {
    // The component is laid out before its children, because the children's layout is taken from
    // the parent. When the component came from an active slot, its children are not laid out again
    // here.
    redraw(vm, *component);
    services(vm).layoutComponent(component);
    if (vm.byId() && component->type == Component::TypeLayer)
        services(vm).layoutChildren(*component);
}

// A text-field layout setting: laid out again when it changed.
void setLayoutField(TextField& field, std::uint32_t& setting, std::uint32_t value) {
    if (setting == value) return;
    setting = value;
    // A field that has not been laid out yet just stores the setting, as there is no layout to
    // redo.
    if (field.laidOut) relayoutAll(field.layout);
}

// Serves the opcodes below 1100. The component has already been popped by execute, so the stack
// top is now the op's last argument.
ScriptOpResult geometry(ScriptVM& vm, std::int32_t opcode, const ComponentHandle& component) {
    Component& c = *component;
    switch (opcode) {
        case 1000:
        case 1001: {
            // The script pushes a, b, modeA, modeB. For op 1000 these are x, y, x mode, y mode;
            // for op 1001 they are width, height and their modes.
            const std::int32_t modeB = vm.popInt();
            const std::int32_t modeA = vm.popInt();
            const std::int32_t b = vm.popInt();
            const std::int32_t a = vm.popInt();
            if (opcode == 1000) {
                c.rawX = a, c.rawY = b, c.xMode = modeA, c.yMode = modeB;
            } else {
                c.rawWidth = a, c.rawHeight = b, c.widthMode = modeA, c.heightMode = modeB;
            }
            // The lines above store only raw values and modes, so the component has to be laid out
            // again for them to take effect.
            relayout(vm, component);
            return ScriptOpResult::Continue;
        }
        case 1003: {
            const bool hidden = isSet(vm.popInt());
            // Setting the same state again costs no redraw, unlike the ops that go through
            // storeAndRedraw.
            if (hidden != c.hidden) {
                c.hidden = hidden;
                redraw(vm, c);
            }
            return ScriptOpResult::Continue;
        }
        case 1005:
            // This op and the next store a flag and ask for no redraw.
            c.noClickThrough = isSet(vm.popInt());
            return ScriptOpResult::Continue;
        case 1006:
            c.noScrollThrough = isSet(vm.popInt());
            return ScriptOpResult::Continue;
        default:
            return ScriptOpResult::UnknownOp;
    }
}

// Ops 1133-1149: each pops its values; without a text field nothing changes.
ScriptOpResult textFieldSetting(ScriptVM& vm, std::int32_t opcode,
                                const ComponentHandle& component) {
    Component& c = *component;
    TextField* field = c.textField.get();
    // The only op of this range that takes a string, so it must leave before the integer pop
    // below. The string is popped even without a field, which keeps the stack balanced.
    if (opcode == 1135) {
        std::string hint = vm.popString();
        if (field != nullptr) c.activeText = std::move(hint);
        return ScriptOpResult::Continue;
    }
    const std::int32_t value = vm.popInt();
    // These three take two integers. The one pushed last is already in value, so this pop gives
    // the first argument, and it too happens before the field is tested.
    if (opcode == 1142 || opcode == 1148 || opcode == 1149) {
        const std::int32_t first = vm.popInt();
        if (field == nullptr) return ScriptOpResult::Continue;
        if (opcode == 1142) {
            if (field->setSelection(textIndex(first), textIndex(value))) redraw(vm, c);
        } else if (opcode == 1148) {
            field->setKeyAction(first, static_cast<std::uint32_t>(value));
        } else {
            // The character is cut to 16 bits: 0x10041 becomes 0x41.
            field->setCharAction(first & 0xffff, static_cast<std::uint32_t>(value));
        }
        return ScriptOpResult::Continue;
    }
    if (field == nullptr) return ScriptOpResult::Continue;
    // The colour cases leave this true and so always redraw. The cases that call a setter take its
    // answer instead, and those with nothing new to draw set it to false.
    bool changed = true;
    switch (opcode) {
        case 1133:
            field->selectedTextColour = static_cast<std::uint32_t>(value);
            break;
        case 1134:
            field->selectionColour = static_cast<std::uint32_t>(value);
            break;
        case 1136:
            field->hintColour = static_cast<std::uint32_t>(value);
            break;
        case 1137:
            changed = field->setWrapWidth(value);
            break;
        case 1138:
            // Keeps the low byte: 256 becomes 0 and 300 becomes 44.
            changed = field->setMaxLines(static_cast<std::uint8_t>(value & 0xff));
            break;
        case 1139:
            changed = field->setMaxLength(value);
            break;
        case 1140: {
            TextInputFocus* focus = services(vm).textInputFocus();
            // Whatever held the focus loses it first, even when value is 0. Doing this after
            // setFocus would drop the focus just given.
            if (focus != nullptr) focus->clearFocus();
            changed = field->setFocused(value != 0);
            // The component is recorded as focused only if the field's own state really changed,
            // so a field that refuses the focus is not registered.
            if (changed && value != 0 && focus != nullptr) focus->setFocus(component);
            break;
        }
        case 1141: {
            TextInputFocus* focus = services(vm).textInputFocus();
            changed = false;
            // A field made unfocusable gives up the focus only if this component holds it; the
            // focus of another component is left alone. A redraw follows only in that case.
            if (value == 0 && focus != nullptr && focus->focusedComponent() == component) {
                focus->clearFocus();
                changed = true;
            }
            field->setFocusable(value != 0);
            break;
        }
        case 1143:
            // Start and end are equal, so the selection is empty and only its position is set. A
            // negative position means 0.
            changed = field->setSelection(textIndex(value), textIndex(value));
            break;
        case 1144:
            // Asks for a redraw even when the mode is unchanged, because changed stays true; only
            // the new layout is skipped.
            setLayoutField(*field, field->layout.m_wrapMode, static_cast<std::uint32_t>(value));
            break;
        case 1145:
            field->enterMode = value;
            changed = false;
            break;
        case 1146:
            field->setInputMode(value);
            changed = false;
            break;
        case 1147:
            setLayoutField(*field, field->layout.m_masking, static_cast<std::uint32_t>(value));
            break;
        // Not reached through appearance: each opcode from 1133 to 1149 either has a case here or
        // returned above.
        default:
            return ScriptOpResult::UnknownOp;
    }
    if (changed) redraw(vm, c);
    return ScriptOpResult::Continue;
}

// Serves opcodes 1100 to 1150. Most cases pop one value, store it and redraw; the longer ones skip
// equal values, reset dependent state or pass the work to the text field, the services or the web
// message.
ScriptOpResult appearance(ScriptVM& vm, std::int32_t opcode, const ComponentHandle& component) {
    Component& c = *component;
    if (opcode >= 1133 && opcode <= 1149) return textFieldSetting(vm, opcode, component);
    switch (opcode) {
        case 1100: {
            const std::int32_t y = vm.popInt();
            const std::int32_t x = vm.popInt();
            // A text field scrolls its own text. Any other component, including one of that type
            // without a field, goes through the services.
            if (c.type == Component::TypeTextField && c.textField) {
                if (c.textField->setScroll(x, y)) redraw(vm, c);
                return ScriptOpResult::Continue;
            }
            services(vm).setComponentScroll(component, x, y);
            return ScriptOpResult::Continue;
        }
        case 1101:
            return storeAndRedraw(vm, c, c.colour, vm.popInt());
        case 1102:
            return storeAndRedraw(vm, c, c.filled, isSet(vm.popInt()));
        case 1103:
            return storeAndRedraw(vm, c, c.transparency, vm.popInt());
        case 1104:
            return storeAndRedraw(vm, c, c.lineWidth, vm.popInt());
        case 1105:
            return storeAndRedraw(vm, c, c.spriteId, vm.popInt());
        case 1106:
            return storeAndRedraw(vm, c, c.spriteAngle, vm.popInt());
        case 1107:
            return storeAndRedraw(vm, c, c.tiling, isSet(vm.popInt()));
        case 1108:
            // Marks how modelId is to be read. Ops 1201 and 1202 store their own ids in the same
            // field under types 2 and 3, so type and id must change together.
            c.modelType = 1;
            return storeAndRedraw(vm, c, c.modelId, vm.popInt());
        case 1109:
            // The pushes were offset X, offset Y, angle X, angle Z, angle Y, zoom. Each pop is its
            // own statement because the order decides which field gets which value.
            c.modelZoom = vm.popInt();
            c.modelAngleY = vm.popInt();
            c.modelAngleZ = vm.popInt();
            c.modelAngleX = vm.popInt();
            c.modelOffsetY = vm.popInt();
            c.modelOffsetX = vm.popInt();
            redraw(vm, c);
            return ScriptOpResult::Continue;
        case 1110: {
            const std::int32_t sequence = vm.popInt();
            // Scripts may set the same sequence repeatedly; returning here lets the running
            // animation go on instead of starting over.
            if (sequence == c.sequenceId) return ScriptOpResult::Continue;
            c.sequenceId = sequence;
            // The frame position belongs to the old sequence, so the new one starts at its first
            // frame.
            c.animFrame = 0;
            c.animFrameCycle = 0;
            redraw(vm, c);
            return ScriptOpResult::Continue;
        }
        case 1111:
            return storeAndRedraw(vm, c, c.modelOrthographic, isSet(vm.popInt()));
        case 1112: {
            std::string text = vm.popString();
            // An equal text returns without a redraw; the string has been popped by then.
            if (text == c.text) return ScriptOpResult::Continue;
            c.text = std::move(text);
            redraw(vm, c);
            return ScriptOpResult::Continue;
        }
        case 1113: {
            const std::int32_t font = vm.popInt();
            if (font == c.fontId) return ScriptOpResult::Continue;
            c.fontId = font;
            // The text field holds a font of its own, which must go, or it would stay in use after
            // the id changed.
            if (c.textField) c.textField->dropFont();
            redraw(vm, c);
            return ScriptOpResult::Continue;
        }
        case 1114: {
            const std::int32_t lineHeight = vm.popInt();
            const std::int32_t yAlign = vm.popInt();
            const std::int32_t xAlign = vm.popInt();
            // With a text field the alignment and line height live in the field, and the
            // component's own three values stay as they were. Without one they are stored in the
            // component.
            if (TextField* field = c.textField.get()) {
                field->setAlignment(xAlign, yAlign);
                if (field->layout.m_lineHeight != lineHeight) {
                    field->layout.m_lineHeight = lineHeight;
                    if (field->laidOut) relayoutAll(field->layout);
                }
            } else {
                c.textXAlign = xAlign;
                c.textYAlign = yAlign;
                c.lineHeight = lineHeight;
            }
            redraw(vm, c);
            return ScriptOpResult::Continue;
        }
        case 1115:
            return storeAndRedraw(vm, c, c.textShadow, isSet(vm.popInt()));
        case 1116:
            return storeAndRedraw(vm, c, c.outline, vm.popInt());
        case 1117:
            return storeAndRedraw(vm, c, c.shadowColour, vm.popInt());
        case 1118:
            return storeAndRedraw(vm, c, c.flipVertical, isSet(vm.popInt()));
        case 1119:
            return storeAndRedraw(vm, c, c.flipHorizontal, isSet(vm.popInt()));
        case 1120:
            // Height is on top of the stack, so scripts push width first.
            c.scrollHeight = vm.popInt();
            c.scrollWidth = vm.popInt();
            redraw(vm, c);
            // The children are laid out again here only for a layer named by id, the same rule as
            // in relayout.
            if (vm.byId() && c.type == Component::TypeLayer) services(vm).layoutChildren(c);
            return ScriptOpResult::Continue;
        case 1121:
            services(vm).continueDialog(component);
            redraw(vm, c);
            return ScriptOpResult::Continue;
        case 1122:
            return storeAndRedraw(vm, c, c.activeSpriteId, vm.popInt());
        case 1123:
            return storeAndRedraw(vm, c, c.activeColour, vm.popInt());
        case 1124:
            return storeAndRedraw(vm, c, c.transparency2, vm.popInt());
        case 1125: {
            const std::int32_t mode = vm.popInt();
            // A mode outside 0 to 2 is ignored without failing the script. The value is already
            // popped, so the stack stays right.
            if (mode < 0 || mode > 2) return ScriptOpResult::Continue;
            return storeAndRedraw(vm, c, c.fillMode, mode);
        }
        case 1126:
            c.lineMirrored = isSet(vm.popInt());
            return ScriptOpResult::Continue;
        case 1127:
            c.modelInScene = isSet(vm.popInt());
            return ScriptOpResult::Continue;
        case 1128:
            // The end is popped first, so scripts push start, then end. No redraw is asked for.
            c.arcEnd = vm.popInt();
            c.arcStart = vm.popInt();
            return ScriptOpResult::Continue;
        case 1129: {
            std::string url = vm.popString();
            if (url == c.spriteUrl) return ScriptOpResult::Continue;
            c.spriteUrl = std::move(url);
            redraw(vm, c);
            return ScriptOpResult::Continue;
        }
        case 1130: {
            const std::string address = vm.popString();
            c.startWebMessage(address, services(vm).webTextTemplate());
            return ScriptOpResult::Continue;
        }
        case 1131: {
            const std::int32_t value = vm.popInt();
            const std::int32_t key = vm.popInt();
            // Without a web message both values are still popped and then dropped. The op does not
            // create one; ops 1130 and 1150 do that.
            if (c.webMessage) c.webMessage->setScriptNumber(key, value);
            return ScriptOpResult::Continue;
        }
        case 1132: {
            const std::string address = vm.popString();
            const std::int32_t id = vm.popInt();
            if (c.webMessage) c.webMessage->setEndpointId(address, id);
            return ScriptOpResult::Continue;
        }
        case 1150: {
            const std::string json = vm.popString();
            // The new message is built aside and takes the old one's place only if the JSON can be
            // read. On failure the old message goes too, so the component does not keep showing
            // outdated content.
            auto message = std::make_unique<WebMessage>();
            if (WebImageFetcher fetcher = services(vm).webImageFetcher())
                message->setImageFetcher(std::move(fetcher));
            // A document that does not read leaves no message.
            if (message->setJson(json))
                c.webMessage = std::move(message);
            else
                c.webMessage.reset();
            return ScriptOpResult::Continue;
        }
        default:
            return ScriptOpResult::UnknownOp;
    }
}

}  // namespace

// Checks the opcode, takes the component off the stack, then hands over to geometry or appearance,
// which pop the remaining arguments.
ScriptOpResult ScriptOps1000::execute(ScriptVM& vm, std::int32_t opcode, bool secondary) {
    // Tested before popComponent, so an unknown op leaves the stack untouched. Below 1100 this
    // admits 1000, 1001, 1003, 1005 and 1006; from 1100 it admits everything to 1150. A new op has
    // to be let through here as well as given a case.
    const bool known =
        opcode < 1100 ? (opcode <= 1006 && opcode != 1002 && opcode != 1004) : opcode <= 1150;
    if (!known) return ScriptOpResult::UnknownOp;
    const ComponentHandle component = vm.popComponent(secondary);
    if (!component) return ScriptOpResult::Abort;
    return opcode < 1100 ? geometry(vm, opcode, component) : appearance(vm, opcode, component);
}

}  // namespace mrth::tarnwick
