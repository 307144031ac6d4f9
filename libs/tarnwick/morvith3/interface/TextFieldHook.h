#pragma once
// Layout tells a text field component (type 12) its new view size through
// this hook; the text field installs it. Without one nothing is told.
// Logic thread only.

#include <cstdint>

namespace mrth::tarnwick {

class Component;

using TextFieldViewSizeHook = void (*)(Component& component, std::int32_t width,
                                       std::int32_t height);

// Null removes the hook.
void installTextFieldViewSizeHook(TextFieldViewSizeHook hook);
// Calls the installed hook, if any.
void notifyTextFieldViewSize(Component& component, std::int32_t width, std::int32_t height);

}  // namespace mrth::tarnwick
