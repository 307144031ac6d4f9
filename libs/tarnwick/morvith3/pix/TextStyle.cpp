/*
 * Holds the style, line table and icons that text drawing shares, and changes the style as markup
 * tags arrive. resetTextStyle sets the defaults together with the current values; opening tags
 * then change only the current ones, and closing tags go back to the defaults or to Off. Tags it
 * does not know change nothing.
 */
#include "tarnwick/morvith3/pix/TextStyle.h"

#include <utility>

#include "core/TextRoutines.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"

namespace mrth::tarnwick {
namespace {

std::vector<std::shared_ptr<const IndexedSprite>>& icons() {
    static std::vector<std::shared_ptr<const IndexedSprite>> s_icons;
    return s_icons;
}

// A strict hexadecimal value into target; a bad one leaves it.
template <typename T>
void setHex(T& target, std::string_view value) {
    std::int32_t parsed = 0;
    if (TryParseInt(parsed, value, 16)) target = static_cast<T>(parsed);
}

}  // namespace

TextStyle& TextStyle::current() {
    static TextStyle s_style;
    return s_style;
}

void resetTextStyle(std::uint32_t colour, std::int32_t shadow) {
    TextStyle& style = TextStyle::current();
    style.defaultColour = colour;
    // Only the current value has 0 replaced by 1. The default keeps what the caller gave, so after
    // a reset with colour 0 the current colour is 1, and "/col" sets it to 0.
    style.colour = colour == 0 ? 1 : colour;
    style.defaultShadow = shadow;
    style.shadow = shadow == 0 ? 1 : shadow;
    style.strikeColour = TextStyle::Off;
    style.underlineColour = TextStyle::Off;
    style.alpha = 255;
    style.startAlpha = 255;
    style.justifySpacing = 0;
    style.justifyRemainder = 0;
}

void applyStyleTag(std::string_view tag) {
    TextStyle& style = TextStyle::current();
    if (tag.starts_with("col=")) {
        setHex(style.colour, tag.substr(4));
    } else if (tag == "/col") {
        style.colour = style.defaultColour;
    } else if (tag.starts_with("str=")) {
        setHex(style.strikeColour, tag.substr(4));
    } else if (tag == "str") {
        style.strikeColour = 0x800000;
    } else if (tag == "/str") {
        style.strikeColour = TextStyle::Off;
    } else if (tag.starts_with("u=")) {
        setHex(style.underlineColour, tag.substr(2));
    } else if (tag == "u") {
        // 0 is a colour here, not "none", which is Off (-1).
        style.underlineColour = 0;
    } else if (tag == "/u") {
        style.underlineColour = TextStyle::Off;
    } else if (tag.starts_with("shad=")) {
        setHex(style.shadow, tag.substr(5));
    } else if (tag == "shad") {
        style.shadow = 0;
    } else if (tag == "/shad") {
        style.shadow = style.defaultShadow;
    } else if (tag == "br") {
        // Saved first because the reset puts both alphas to 255. With a start alpha of 128, text
        // after the break is at 128 again, whatever alpha was in between; strike and underline end
        // as well.
        const std::int32_t alpha = style.startAlpha;
        resetTextStyle(style.defaultColour, style.defaultShadow);
        style.alpha = alpha;
        style.startAlpha = alpha;
    }
}

LineTable& LineTable::shared() {
    static LineTable s_table;
    return s_table;
}

void ModIconTable::set(std::vector<std::shared_ptr<const IndexedSprite>> table) {
    icons() = std::move(table);
}

const IndexedSprite* ModIconTable::icon(std::int32_t n) {
    // The sign is tested before the cast, which would make a negative number huge.
    if (n < 0 || static_cast<std::size_t>(n) >= icons().size()) return nullptr;
    // The table keeps its share of the icon. The plain pointer is not an owner, so it should not
    // be kept past the next set.
    return icons()[static_cast<std::size_t>(n)].get();
}

std::int32_t ModIconTable::count() {
    return static_cast<std::int32_t>(icons().size());
}

}  // namespace mrth::tarnwick
