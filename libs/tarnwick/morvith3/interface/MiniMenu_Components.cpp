/*
 * Turns one interface component into menu entries through add(). Older components give at most one
 * entry, chosen by button type; newer ones give their options, target verb and continue entry, or
 * a single "use on" entry while an action waits for a target. The two offered... helpers decide
 * what may be shown and return an empty view for what may not. Entries are added from least to
 * most important, since the last entry is the default.
 */
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/interface/MiniMenuText.h"

namespace mrth::tarnwick {

namespace {

constexpr std::int32_t ButtonClose = 3;
constexpr std::int32_t OpButton = 24;
constexpr std::int32_t OpEnterTarget = 25;
constexpr std::int32_t OpClose = 26;
constexpr std::int32_t OpToggle = 28;
constexpr std::int32_t OpSelect = 29;
constexpr std::int32_t OpContinue = 30;
constexpr std::int32_t OpComponentOption = 57;
constexpr std::int32_t OpUseOnComponent = 58;
// The same value as OpenMenuOpcode: a tap whose default entry is one of options 6 to 10 opens the
// menu instead of running it.
constexpr std::int32_t OpComponentLowOption = 1007;
constexpr std::int32_t TargetMaskComponents = 32;
constexpr std::uint32_t OlderTargetColour = 0x00ff00;

}  // namespace

std::string_view MiniMenu::offeredOption(const Component& component, std::int32_t n) const {
    // Bit n of the flags offers option n, so flags 0x6 offer options 1 and 2. An OnOp listener
    // offers the filled options whatever the bits say.
    const bool enabled = ((m_host.componentFlags(component) >> n) & 1) != 0 ||
                         !component.listener(Listener::OnOp).empty();
    if (!enabled || n < 1 || static_cast<std::size_t>(n) > component.options.size()) return {};
    const std::string& text = component.options[static_cast<std::size_t>(n - 1)];
    if (isBlankText(text)) return {};
    // The view points into the component's own string, so it must not outlive a change to the
    // options.
    return text;
}

std::string_view MiniMenu::offeredTargetVerb(const Component& component) const {
    const std::int32_t mask = (m_host.componentFlags(component) >> Component::TargetMaskShift) &
                              Component::TargetMaskBits;
    if (mask == 0 || isBlankText(component.targetVerb)) return {};
    return component.targetVerb;
}

void MiniMenu::addComponentEntries(const ComponentHandle& handle) {
    if (!handle) return;
    const Component& component = *handle;
    MiniMenuTarget target;
    target.kind = MiniMenuTarget::ComponentKind;
    target.itemQuantity = component.objectQuantity;
    target.itemId = component.objectId;
    target.component = handle;
    // State 2 lets executeEntry look the component up again by id and child if the weak handle has
    // expired; state 1 rules that out.
    target.componentState = component.detached ? 1 : 2;
    const std::int32_t id = component.id;

    if (!component.newFormat) {
        switch (component.buttonType) {
            case Component::ButtonPlain:
                add(component.tooltip, target, OpButton, false, 0, 0, id, 0);
                break;
            case Component::ButtonTargeting: {
                const std::string_view verb = offeredTargetVerb(component);
                // While one action already waits for a target, another cannot be started from
                // here.
                if (m_targetMode || verb.empty()) break;
                MiniMenuTarget named = target;
                named.text = colourTag(OlderTargetColour) + component.targetName;
                add(verb, named, OpEnterTarget, false, 0, -1, id, 0);
                break;
            }
            case ButtonClose:
                add("Close", target, OpClose, false, 0, 0, id, 0);
                break;
            case Component::ButtonSelect:
                add(component.tooltip, target, OpToggle, false, 0, 0, id, 0);
                break;
            case Component::ButtonSelectOther:
                add(component.tooltip, target, OpSelect, false, 0, 0, id, 0);
                break;
            case Component::ButtonContinue:
                if (!m_host.isContinuePending())
                    add(component.tooltip, target, OpContinue, false, 0, -1, id, 0);
                break;
            default:
                break;
        }
        return;
    }

    const std::int32_t child = component.childIndex;
    const std::int32_t flags = m_host.componentFlags(component);
    if (m_targetMode) {
        // Both sides must agree: the component accepts targets and the waiting action's mask
        // includes components. Otherwise target mode adds nothing, not even the normal options.
        if ((flags & Component::FlagTargetable) != 0 &&
            (m_targetMask & TargetMaskComponents) != 0) {
            target.text = targetOnText(m_targetName, component.opBase);
            add(m_targetVerb, target, OpUseOnComponent, false, 0, child, id, 0);
        }
        return;
    }
    target.text = component.opBase;
    // Counting down puts option 1 after option 2, and options 5 to 1 after the target verb, so the
    // lowest offered number ends up nearest the default place.
    for (std::int32_t n = 10; n >= 6; --n) {
        const std::string_view option = offeredOption(component, n);
        if (!option.empty()) add(option, target, OpComponentLowOption, false, n, child, id, 0);
    }
    const std::string_view verb = offeredTargetVerb(component);
    if (!verb.empty()) add(verb, target, OpEnterTarget, false, 0, child, id, 0);
    const std::int32_t style = component.tapGuard ? StyleNoTapOpen : 0;
    for (std::int32_t n = 5; n >= 1; --n) {
        const std::string_view option = offeredOption(component, n);
        if (!option.empty()) add(option, target, OpComponentOption, false, n, child, id, style);
    }
    if ((flags & Component::FlagContinue) != 0)
        add("Continue", target, OpContinue, false, 0, child, id, 0);
}

}  // namespace mrth::tarnwick
