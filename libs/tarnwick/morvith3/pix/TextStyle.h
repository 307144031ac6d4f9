#pragma once
// What the fonts share across draw calls: the text style that markup tags
// change, the table breakLines writes its lines into, and the icons the
// "img=" tag draws. One of each per process; text is measured and drawn on
// the logic thread only, so none is locked.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mrth::tarnwick {

class IndexedSprite;

struct TextStyle {
    static constexpr std::int32_t Off = -1;

    std::uint32_t defaultColour = 0;
    std::uint32_t colour = 0;
    std::int32_t defaultShadow = Off;
    std::int32_t shadow = Off;  // Off draws none; 0 and 1 are black
    std::int32_t strikeColour = Off;
    std::int32_t underlineColour = Off;
    std::int32_t alpha = 255;
    std::int32_t justifySpacing = 0;  // 24.8 fixed point per space
    std::int32_t justifyRemainder = 0;
    // What a "br" tag goes back to.
    std::int32_t startAlpha = 255;

    // The style of the process.
    static TextStyle& current();
};

// Every public drawing entry starts here.
void resetTextStyle(std::uint32_t colour, std::int32_t shadow);
// A tag other than "lt", "gt" and "img=" applied to the current style;
// hexadecimal values are strict (a bad one changes nothing).
void applyStyleTag(std::string_view tag);

class LineTable {
public:
    static constexpr std::int32_t MaxLines = 100;

    // The table of the process.
    static LineTable& shared();

    std::array<std::string, MaxLines> lines;
};

// The icons of the "img=" tag, set once while loading.
class ModIconTable {
public:
    static void set(std::vector<std::shared_ptr<const IndexedSprite>> icons);
    // Null when n is outside the table.
    static const IndexedSprite* icon(std::int32_t n);
    static std::int32_t count();
};

}  // namespace mrth::tarnwick
