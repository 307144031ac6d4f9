// World-list bodies: decoded, then walked and sorted both ways when
// accepted.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tarnwick/morvith3/login/WorldList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mrth::tarnwick::WorldList list;
    if (!list.applyBody(std::span<const std::uint8_t>(data, size))) return 0;
    // The list keeps the walk's position itself, so the lookup by id runs in the middle of an
    // unfinished walk.
    for (const mrth::tarnwick::WorldEntry* world = list.first(); world; world = list.next())
        static_cast<void>(list.findById(world->id));
    list.setPrimarySortColumn(1, 0);
    list.setPrimarySortColumn(3, 1);
    // Each call sorts the order left by the one before; even keys pass true as the second
    // argument.
    for (std::int32_t key = 1; key <= 7; ++key) list.sortByKeys(key, key % 2 == 0, 0, true);
    list.sortByKeys(3, true, -1, false);
    return 0;
}
