/*
 * Measures title loading as two numbers over the same name lists, countReady for the part done and
 * countTotal for the whole.
 */
#include "tarnwick/morvith3/login/TitleAssets.h"

#include <span>

#include "tarnwick/morvith3/cache/Archive.h"

namespace mrth::tarnwick {
namespace {

std::int32_t CountReadyIn(Archive& archive, std::span<const std::string_view> names) {
    std::int32_t ready = 0;
    for (const std::string_view name : names) {
        const std::int32_t group = archive.getGroupId(name);
        if (group < 0) continue;
        const std::int32_t file = archive.getFileId(group, "");
        if (file >= 0 && archive.isFileReady(group, file)) ++ready;
    }
    return ready;
}

}  // namespace

std::int32_t TitleAssets::countReady(Archive& binary, Archive& sprites) {
    return CountReadyIn(binary, BinaryNames) + CountReadyIn(sprites, SpriteNames) +
           CountReadyIn(sprites, OptionalSpriteNames);
}

std::int32_t TitleAssets::countTotal(const Archive& sprites) {
    // The 1 + 21 = 22 fixed names count even if their group is missing, and the ready count then
    // stays below the total.
    std::int32_t total = static_cast<std::int32_t>(BinaryNames.size() + SpriteNames.size());
    for (const std::string_view name : OptionalSpriteNames) {
        // An absent optional image is left out of both counts, so 22 of 22 is still reachable;
        // with it the total is 23.
        if (sprites.getGroupId(name) >= 0) ++total;
    }
    return total;
}

}  // namespace mrth::tarnwick
