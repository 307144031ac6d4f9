/*
 * Composes highlight file text from the bottom up: the record builders make single lines, the
 * encoders wrap them in slot blocks, and the writer stores the result under a folder. Numbers and
 * names go in as given, without range checks or escaping, so malformed contents come out as
 * malformed text.
 */
#include "highlightfiles/HighlightFileBuilder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace mrth::test {

// Slot 2 with records 10 and 11 becomes five lines: 2, {, the two indented records, and }. A block
// without records keeps its braces; no blocks at all give an empty string.
std::string EncodeHighlightFile(const std::vector<HighlightFileBlock>& blocks) {
    std::string text;
    for (const HighlightFileBlock& block : blocks) {
        text += std::to_string(block.slot) + "\n{\n";
        for (const std::string& record : block.records) text += "    " + record + "\n";
        text += "}\n";
    }
    return text;
}

// Calls record once for each index from 0 to count - 1, in rising order. Joining the results of
// several calls gives a file of several blocks.
std::string EncodeHighlightBlock(std::int32_t slot, std::size_t count,
                                 const std::function<std::string(std::size_t)>& record) {
    std::string text = std::to_string(slot) + "\n{\n";
    for (std::size_t i = 0; i < count; ++i) {
        text += "    ";
        text += record(i);
        text += '\n';
    }
    text += "}\n";
    return text;
}

std::string HighlightFileName(HighlightFileKind kind, std::int32_t squareX, std::int32_t squareY) {
    // Only the last three kinds use the square; for (50, 51) a tile file is named 50_51.thl.
    const std::string square = std::to_string(squareX) + "_" + std::to_string(squareY);
    switch (kind) {
        case HighlightFileKind::Npc:
            return "npc.hl";
        case HighlightFileKind::Loc:
            return "loc.hl";
        case HighlightFileKind::Obj:
            return "obj.hl";
        case HighlightFileKind::Groups:
            return "groups.hl";
        case HighlightFileKind::Player:
            return "player.hl";
        case HighlightFileKind::Tile:
            return square + ".thl";
        case HighlightFileKind::LocAt:
            return square + ".lhl";
        case HighlightFileKind::ObjAt:
            return square + ".ohl";
    }
    return {};
}

std::string HighlightIdRecord(std::int32_t id) {
    return std::to_string(id);
}

std::string HighlightTileRecord(std::int32_t plane, std::int32_t x, std::int32_t y) {
    return std::to_string(plane) + "," + std::to_string(x) + "," + std::to_string(y);
}

std::string HighlightPlacedRecord(std::int32_t plane, std::int32_t x, std::int32_t y,
                                  std::int32_t id) {
    return HighlightTileRecord(plane, x, y) + "," + std::to_string(id);
}

std::string HighlightGroupRecord(std::int32_t kind, std::string_view name,
                                 const std::vector<std::string>& options) {
    std::string text = std::to_string(kind) + "|" + std::string(name);
    // Ten option fields are written whatever the list holds: missing ones stay empty and those
    // past the tenth are dropped. Kind 1, name Guard and one option A give 1|Guard|A and nine more
    // bars.
    for (std::size_t i = 0; i < 10; ++i) {
        text += '|';
        if (i < options.size()) text += options[i];
    }
    return text;
}

bool WriteHighlightFile(const std::string& folder, const std::string& name,
                        const std::string& text) {
    // With an error code, a folder that can't be made returns false here instead of throwing.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return false;
    // Binary mode keeps line feeds from being translated on platforms that do so. If the open
    // fails, the stream stays in a failed state and the result below is false.
    std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

}  // namespace mrth::test
