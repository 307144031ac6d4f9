/*
 * Builds the strings shown as menu targets, with colour tags placed inline in the text, and tells
 * blank texts from ones worth offering.
 */
#include "tarnwick/morvith3/interface/MiniMenuText.h"

#include <cstdio>

namespace mrth::tarnwick {

std::string colourTag(std::uint32_t colour) {
    char buffer[24];
    // The longest tag, with eight hex digits, takes 14 characters, so 24 bytes hold it and its
    // terminator; 0x00ff00 gives "<col=ff00>".
    const int n = std::snprintf(buffer, sizeof buffer, "<col=%x>", colour);
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::string combatLevelColour(std::int32_t level, std::int32_t own) {
    // Widened to 64 bits so the difference cannot overflow. Own 50 against level 57 gives -7,
    // hence 0xff3000; equal levels keep the yellow set below.
    const std::int64_t d = std::int64_t{own} - level;
    std::uint32_t colour = 0xffff00;
    if (d < -9)
        colour = 0xff0000;
    else if (d < -6)
        colour = 0xff3000;
    else if (d < -3)
        colour = 0xff7000;
    else if (d < 0)
        colour = 0xffb000;
    else if (d >= 10)
        colour = 0x00ff00;
    else if (d >= 7)
        colour = 0x40ff00;
    else if (d >= 4)
        colour = 0x80ff00;
    else if (d > 0)
        colour = 0xc0ff00;
    return colourTag(colour);
}

std::string formatCombatLevelName(std::string_view name, std::int32_t level, std::int32_t own) {
    std::string text(name);
    if (level < 1) return text;
    if (own != -1) text += combatLevelColour(level, own);
    text += "  (level-";
    text += std::to_string(level);
    text += ')';
    return text;
}

std::string targetOnText(std::string_view targetName, std::string_view object) {
    std::string text(targetName);
    text += " -> ";
    text += object;
    return text;
}

bool isBlankText(std::string_view text) {
    for (const char c : text)
        if (c != ' ' && c != '\t') return false;
    // An empty text counts as blank too.
    return true;
}

}  // namespace mrth::tarnwick
