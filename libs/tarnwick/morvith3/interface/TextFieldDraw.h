#pragma once
// Drawing a text field: selection boxes, the text in three runs (before,
// inside and after the selection), the hint while the field is empty and
// unfocused, and the caret with its shadow. Logic thread, into the frame's
// toolkit; the clip is left set to the component's box.

#include <cstdint>

namespace mrth::tarnwick {

class Component;
class Font;
class PixToolkit;
class TextLayout;

struct TextFieldBox {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t scrollX = 0;
    std::int32_t scrollY = 0;
    std::uint64_t caret = 0;
    std::uint64_t anchor = 0;
    bool caretVisible = false;
};

struct TextFieldColours {
    static constexpr std::int32_t NoShadow = -1;
    std::uint32_t text = 0;
    std::int32_t shadow = NoShadow;
    std::uint32_t selectedText = 0;
    std::uint32_t selection = 0;
};

// font null draws nothing.
void drawTextField(const TextFieldBox& box, const TextFieldColours& colours,
                   const TextLayout& layout, const Font* font, PixToolkit& toolkit);

// The component's field at draw position (x, y) with the component's
// colours, shadow and font; nothing without a laid-out field or a font.
void drawComponentTextField(const Component& component, std::int32_t x, std::int32_t y,
                            const Font* font, PixToolkit& toolkit);

}  // namespace mrth::tarnwick
