#pragma once
// The sample client scripts of the loading cache's scripts archive (12):
// scripts found by id (file 0 of group id, unnamed) and by trigger key (a
// group named by the key in decimal), assembled from text.

#include <cstdint>
#include <string>
#include <vector>

namespace mrth::test {

struct SampleScript {
    std::int32_t group = 0;
    std::string name;  // empty for a script found by id
    std::string text;  // assembler text
};

[[nodiscard]] const std::vector<SampleScript>& SampleScripts();

// Script 1 pushes 20, 22 and "left" and calls script 2, which pushes its int
// arguments back in reverse and its string joined with "+right"; script 1
// then pushes "done": ints {22, 20}, strings {"left+right", "done"}. The
// trigger samples push their trigger number (and 73 its id, 5).
constexpr std::int32_t SampleCallerScript = 1;
constexpr std::int32_t SampleCalleeScript = 2;
constexpr std::int32_t SamplePlayerTriggerGroup = 10;  // "-471": trigger 41's default
// Reads the sample database table 1 and formats a product: ints {4, 2, 0,
// 3, 1}, strings {"ash", "42"}.
constexpr std::int32_t SampleDatabaseScript = 12;
// The sample interface's on-load script (its argument: the root's id):
// builds a text child, a filled rectangle child and a focusable text field
// (child 2, at (260, 104), 200 x 16) of the root; both texts in font 200.
constexpr std::int32_t SampleOnLoadScript = 1200;
constexpr std::int32_t SampleFieldChild = 2;
constexpr std::int32_t SampleFieldX = 260;
constexpr std::int32_t SampleFieldY = 104;
// Hangs components on the world (the server starts it with run-script):
// its first int argument names an NPC by uid (type << 16 | index), which
// gets a 40 x 20 root under key SampleAttachNpcKey; its second is a packed
// tile (plane << 28 | x << 14 | y), whose tile gets one under
// SampleAttachTileKey.
constexpr std::int32_t SampleAttachScript = 1206;
constexpr std::int32_t SampleAttachNpcKey = 1;
constexpr std::int32_t SampleAttachTileKey = 2;

}  // namespace mrth::test
