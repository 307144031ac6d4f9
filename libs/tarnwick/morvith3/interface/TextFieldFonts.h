#pragma once
// What a text field takes its font from: the loaded bitmap font of an id,
// null while it is not loaded.

#include <cstdint>
#include <memory>

namespace mrth::tarnwick {

class Component;
class Font;

class TextFieldFonts {
public:
    virtual std::shared_ptr<const Font> font(std::int32_t id) const = 0;

protected:
    ~TextFieldFonts() = default;
};

// The font of the component's field; the one place that knows how a
// component names its font.
std::shared_ptr<const Font> textFieldFont(const Component& component, const TextFieldFonts& fonts);

}  // namespace mrth::tarnwick
