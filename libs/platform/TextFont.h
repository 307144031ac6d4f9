#pragma once
// The text drawing the shell's overlays need of a bitmap font. The 2D
// toolkit's font plugs in through an adapter that also holds the toolkit it
// draws into.

#include <cstdint>

namespace mrth {

enum class TextAlignX : std::int32_t { Left = 0, Centre = 1, Right = 2 };
enum class TextAlignY : std::int32_t { Top = 0, Middle = 1, Bottom = 2 };

class TextFont {
public:
    virtual ~TextFont() = default;
    // Ascent plus descent.
    virtual std::int32_t LineHeight() const = 0;
    // Markup text, left-aligned at a baseline; shadow -1 is none.
    virtual void DrawLeft(const char* text, std::int32_t x, std::int32_t baselineY, std::uint32_t colour,
                          std::int32_t shadow) = 0;
    // Markup text broken into lines inside the box; answers the lines drawn.
    virtual std::int32_t DrawLines(const char* text, std::int32_t x, std::int32_t y, std::int32_t width,
                                   std::int32_t height, std::uint32_t colour, std::int32_t shadow,
                                   TextAlignX alignX, TextAlignY alignY, std::int32_t lineHeight) = 0;
};

}  // namespace mrth
