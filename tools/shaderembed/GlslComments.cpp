/*
 * Walks the text once, gathering kept characters in line, and endLine decides at each break
 * whether that line is written, trimmed or dropped.
 */
#include "shaderembed/GlslComments.h"

namespace mrth::tools {

bool StripGlslComments(std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    std::string line;
    bool commented = false;
    bool inBlock = false;
    const auto endLine = [&](bool lineBreak) {
        if (commented) {
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
            if (line.find_first_not_of(" \t\r") == std::string::npos) line.clear();
        }
        // Only lines touched by a comment can go; a line that was blank in the source stays.
        const bool drop = commented && line.empty();
        out += line;
        if (lineBreak && !drop) out += '\n';
        line.clear();
        commented = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (inBlock) {
            if (c == '*' && next == '/') {
                inBlock = false;
                line += ' ';
                ++i;
            } else if (c == '\n') {
                endLine(true);
                // endLine has just cleared the flag, yet the next line starts inside the block and
                // must count as commented too.
                commented = true;
            }
        } else if (c == '/' && next == '/') {
            commented = true;
            const std::size_t end = text.find('\n', i);
            if (end == std::string_view::npos) break;
            // The loop's increment then lands on the line break, which ends the line as usual.
            i = end - 1;
        } else if (c == '/' && next == '*') {
            commented = true;
            inBlock = true;
            ++i;
        } else if (c == '\n') {
            endLine(true);
        } else {
            line += c;
        }
    }
    endLine(false);
    return !inBlock;
}

}  // namespace mrth::tools
