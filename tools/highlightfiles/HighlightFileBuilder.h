#pragma once
// Whole highlight files of every kind from slot and record lists: a block
// per slot ("slot", "{", each record indented by four spaces, "}") with line
// feeds only, as the client writes them. Records are built by kind; the
// names are the client's file names.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mrth::test {

struct HighlightFileBlock {
    std::int32_t slot = 0;
    std::vector<std::string> records;
};

enum class HighlightFileKind { Npc, Loc, Obj, Groups, Player, Tile, LocAt, ObjAt };

std::string EncodeHighlightFile(const std::vector<HighlightFileBlock>& blocks);
// One block of count records, the i-th made by record(i): the same text as
// EncodeHighlightFile, for files too large to list first.
std::string EncodeHighlightBlock(std::int32_t slot, std::size_t count,
                                 const std::function<std::string(std::size_t)>& record);

// "npc.hl" .. "player.hl"; the square kinds "x_y.thl", "x_y.lhl", "x_y.ohl".
std::string HighlightFileName(HighlightFileKind kind, std::int32_t squareX = 0,
                              std::int32_t squareY = 0);

// Records: an NPC type, location or item id; a tile of a square (plane, x
// and y 0..63); a location or items of an id on such a tile; a group's kind,
// name and up to ten options.
std::string HighlightIdRecord(std::int32_t id);
std::string HighlightTileRecord(std::int32_t plane, std::int32_t x, std::int32_t y);
std::string HighlightPlacedRecord(std::int32_t plane, std::int32_t x, std::int32_t y,
                                  std::int32_t id);
std::string HighlightGroupRecord(std::int32_t kind, std::string_view name,
                                 const std::vector<std::string>& options = {});

// Writes the text as the named file of the folder (made when missing);
// false when that fails.
bool WriteHighlightFile(const std::string& folder, const std::string& name,
                        const std::string& text);

}  // namespace mrth::test
