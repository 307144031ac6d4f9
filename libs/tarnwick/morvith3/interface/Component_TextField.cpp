// The per-tick step of a component's text field.
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/TextField.h"

namespace mrth::tarnwick {

std::shared_ptr<const Font> textFieldFont(const Component& component, const TextFieldFonts& fonts) {
    return fonts.font(component.fontId);
}

// Returns true when one of the field's setters reported a change; the tick runs whenever there is
// a field and does not count as one.
bool Component::updateTextField(const TextFieldFonts& fonts) {
    if (!textField) return false;
    TextField& field = *textField;
    bool changed = false;
    if (field.laidOut) {
        changed = field.applyPendingText(text, activeText);
    } else if (fontId != -1) {
        // Kept raw until now; applied again once the pending text is in.
        const std::int32_t keptScrollX = field.scrollX;
        const std::int32_t keptScrollY = field.scrollY;
        const std::uint64_t keptAnchor = field.anchor;
        const std::uint64_t keptCaret = field.caret;
        // Without a font nothing is applied and only the tick runs.
        if (const std::shared_ptr<const Font> font = textFieldFont(*this, fonts)) {
            changed = field.setFont(*font);
            // Each call stands left of the || so that it runs even when changed is already true;
            // the other way round, a change from setFont would skip it.
            changed = field.applyPendingText(text, activeText) || changed;
            changed = field.setScroll(keptScrollX, keptScrollY) || changed;
            changed = field.setSelection(keptAnchor, keptCaret) || changed;
        }
    }
    field.tick();
    return changed;
}

}  // namespace mrth::tarnwick
