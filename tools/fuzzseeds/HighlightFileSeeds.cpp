// Seeds of fuzz_highlight_files: the selector byte names the file (0 npc, 1
// loc, 2 obj, 3 groups, 4 player, 5 tile, 6 location-at, 7 item-at square
// files), the rest is the file as the highlight-file builder writes it:
// whole files of every kind, and the reader's stops (a header above 31, a
// missing brace, a file ending inside a block, line ends of CR LF).
#include <string>
#include <vector>

#include "fuzzseeds/SeedSet.h"
#include "highlightfiles/HighlightFileBuilder.h"

namespace mrth::test {

SeedSet HighlightFileSeeds() {
    SeedSet seeds;
    const std::string ids = EncodeHighlightFile(
        {{0, {HighlightIdRecord(12), HighlightIdRecord(7000)}}, {4, {}}, {31, {"99"}}});
    for (std::uint8_t selector = 0; selector < 3; ++selector) seeds.Add(selector, ids);
    seeds.Add(3, EncodeHighlightFile(
                     {{2,
                       {HighlightGroupRecord(2, "Guard*", {"Talk-to", "*"}),
                        HighlightGroupRecord(3, "Oak tree", {"Chop down"}),
                        HighlightGroupRecord(4, "Coins", {"", "", "Take"}), "8|a|b|c|d|e|f|g|h|i|j|k|l"}}}));
    seeds.Add(4, EncodeHighlightFile({{1, {"Ann Lee", "Bob"}}, {6, {"Cy"}}}));
    seeds.Add(5, EncodeHighlightFile(
                     {{0, {HighlightTileRecord(0, 1, 2), HighlightTileRecord(3, 63, 63)}}}));
    const std::string placed = EncodeHighlightFile(
        {{1, {HighlightPlacedRecord(0, 10, 10, 995), HighlightPlacedRecord(1, 0, 63, 40)}},
         {9, {HighlightPlacedRecord(2, 5, 5, 0)}}});
    seeds.Add(6, placed);
    seeds.Add(7, placed);
    // Where reading stops: a header past 31, a missing brace, the end
    // inside a block; and fields the records refuse.
    seeds.Add(0, EncodeHighlightFile({{1, {"5"}}}) + "32\n{\n    6\n}\n");
    seeds.Add(1, "2\n[\n    7\n}\n");
    seeds.Add(3, "0\r\n{\r\n    2|Guard|\r\n\r\n}\r\n7\r\n{\r\n    4|Coins");
    seeds.Add(6, EncodeHighlightFile({{0, {"0,1,70,501", "0, 1,2,502", "4,1,2,503", "3,63,63,abc",
                                           "0,1,2", "0,1,2,99999999999"}}}));
    return seeds;
}

}  // namespace mrth::test
