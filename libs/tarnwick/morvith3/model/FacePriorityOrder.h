#pragma once
// The order faces with priorities are drawn in, shared by the software and
// the GPU model renderers: priority lists 0..9 in turn, with the stream of
// lists 10 then 11 (each far to near) let in before priorities 0, 3 and 5
// while it is deeper than the average depth of priorities 1-2, 3-4 and 6-8.

#include <array>
#include <cstddef>
#include <cstdint>

namespace mrth::tarnwick {

// lists[p] holds counts[p] faces; depths10 and depths11 the depth of each
// face of lists 10 and 11; draw(face) takes each face once, in order.
template <class Lists, class Counts, class Depths, class Draw>
void drawInPriorityOrder(const Lists& lists, const Counts& counts, const Depths& depths10,
                         const Depths& depths11, const std::array<std::int32_t, 3>& averages,
                         Draw&& draw) {
    constexpr std::int32_t Exhausted = -1000;
    std::size_t list = counts[10] > 0 ? 10 : 11;
    std::int32_t next = 0;
    const auto streamDepth = [&]() -> std::int32_t {
        if (next >= static_cast<std::int32_t>(counts[list])) return Exhausted;
        return list == 10 ? depths10[static_cast<std::size_t>(next)]
                          : depths11[static_cast<std::size_t>(next)];
    };
    const auto drawStream = [&](std::int32_t deeperThan) {
        while (streamDepth() > deeperThan) {
            draw(lists[list][static_cast<std::size_t>(next++)]);
            if (next >= static_cast<std::int32_t>(counts[list]) && list == 10) {
                list = 11;
                next = 0;
            }
        }
    };
    for (std::size_t p = 0; p < 10; ++p) {
        if (p == 0) drawStream(averages[0]);
        if (p == 3) drawStream(averages[1]);
        if (p == 5) drawStream(averages[2]);
        const auto count = static_cast<std::int32_t>(counts[p]);
        for (std::int32_t k = 0; k < count; ++k) draw(lists[p][static_cast<std::size_t>(k)]);
    }
    drawStream(Exhausted);
}

}  // namespace mrth::tarnwick
