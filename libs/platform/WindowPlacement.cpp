/*
 * Reads a saved window placement, fits its rectangle to the displays present now and lists the
 * monitor rectangles. ReadSavedPlacement turns the bytes into a SavedPlacement, and FitToDisplays
 * moves or trims an outer rectangle to the usable area of the display that NearestDisplay picks.
 * Edges are computed in 64 bits and clamped on the way back to 32, so extreme coordinates do not
 * wrap.
 */
#include "platform/WindowPlacement.h"

#include <algorithm>
#include <limits>

namespace mrth {
namespace {

// The most significant byte comes first, whatever the host's byte order: FF FF FF FE reads as -2.
std::int32_t ReadInt32(const std::uint8_t* bytes) {
    const std::uint32_t value = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
                                std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
    return static_cast<std::int32_t>(value);
}

std::int32_t ClampToInt32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

Rect ToRect(const os::HostRect& rect) {
    return Rect(rect.x, rect.y, rect.width, rect.height);
}

// Overlapping area; 0 when the rectangles do not overlap.
std::int64_t OverlapArea(const Rect& a, const Rect& b) {
    const Rect overlap = Rect::Intersect(a, b);
    if (overlap.width <= 0 || overlap.height <= 0) return 0;
    return std::int64_t{overlap.width} * overlap.height;
}

// Squared distance between two rectangles; an axis on which they overlap or touch adds 0. With
// gaps of 30 across and 40 down the result is 900 + 1600 = 2500. The square is enough because the
// results are only compared.
double GapSquared(const Rect& a, const Rect& b) {
    const auto gap = [](std::int64_t start, std::int64_t size, std::int64_t otherStart,
                        std::int64_t otherSize) {
        const std::int64_t before = otherStart - (start + size);
        const std::int64_t after = start - (otherStart + otherSize);
        return static_cast<double>(std::max<std::int64_t>({0, before, after}));
    };
    const double dx = gap(a.x, a.width, b.x, b.width);
    const double dy = gap(a.y, a.height, b.y, b.height);
    return dx * dx + dy * dy;
}

}  // namespace

bool ReadSavedPlacement(std::span<const std::uint8_t> bytes, SavedPlacement& out) {
    // On failure out is left as it was; it is written only once the whole record has been read.
    if (bytes.size() < MinimumPlacementBytes) return false;
    SavedPlacement placement;
    const std::int32_t show = bytes[1];
    // A show value other than minimised or maximised becomes normal.
    placement.showCommand = show == ShowMinimised || show == ShowMaximised ? show : ShowNormal;
    // Held in 64 bits for the subtraction: a left of -2000000000 and a right of 2000000000 give a
    // width of 4000000000, which is then clamped to 2147483647.
    const std::int64_t left = ReadInt32(&bytes[18]);
    const std::int64_t top = ReadInt32(&bytes[22]);
    const std::int64_t right = ReadInt32(&bytes[26]);
    const std::int64_t bottom = ReadInt32(&bytes[30]);
    // A reversed rectangle is empty; the minimum size applies to it later.
    placement.outer = Rect(static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                           ClampToInt32(std::max<std::int64_t>(right - left, 0)),
                           ClampToInt32(std::max<std::int64_t>(bottom - top, 0)));
    if (bytes.size() > MinimumPlacementBytes) {
        placement.hasFullscreen = true;
        placement.fullscreen = bytes[34] != 0;
    }
    out = placement;
    return true;
}

// Picks the display that shares the largest area with rect or, when none overlaps, the one with
// the smallest gap to it. The first display wins a tie. An empty list also gives 0, so the caller
// has to check for that before indexing.
std::size_t NearestDisplay(const Rect& rect, std::span<const os::DisplayArea> displays) {
    std::size_t best = 0;
    std::int64_t bestArea = 0;
    for (std::size_t i = 0; i < displays.size(); ++i) {
        const std::int64_t area = OverlapArea(rect, ToRect(displays[i].bounds));
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    if (bestArea > 0) return best;
    double bestGap = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < displays.size(); ++i) {
        const double gap = GapSquared(rect, ToRect(displays[i].bounds));
        if (gap < bestGap) {
            best = i;
            bestGap = gap;
        }
    }
    return best;
}

Rect FitToDisplays(const Rect& outer, std::span<const os::DisplayArea> displays) {
    // With no display to fit to, the size is kept and the position becomes the origin.
    if (displays.empty()) return Rect(0, 0, outer.width, outer.height);
    const Rect area = ToRect(displays[NearestDisplay(outer, displays)].usable);

    std::int64_t left = outer.x;
    std::int64_t top = outer.y;
    std::int64_t right = left + outer.width;
    std::int64_t bottom = top + outer.height;
    // No part of the window would show in the usable area, so it moves to that area's top left
    // corner with its size unchanged.
    if (OverlapArea(outer, area) == 0) {
        left = area.x;
        top = area.y;
        right = left + outer.width;
        bottom = top + outer.height;
    }
    // Runs only when the window is larger than the area in some direction; one that would fit
    // keeps its place even if it hangs over an edge. In an area of 1920 by 1040 at 0,0, a window
    // at 100,50 of 2000 by 600 has its right edge cut to 1920 and becomes 1820 wide. One at
    // -200,50 of 2500 by 600 is still 2120 wide after the cut, so its left edge moves to 0 and it
    // ends 1920 wide.
    if (outer.width > area.width || outer.height > area.height) {
        const std::int64_t areaRight = std::int64_t{area.x} + area.width;
        const std::int64_t areaBottom = std::int64_t{area.y} + area.height;
        right = std::min(right, areaRight);
        bottom = std::min(bottom, areaBottom);
        if (right - left > area.width) left = area.x;
        if (bottom - top > area.height) top = area.y;
    }
    return Rect(ClampToInt32(left), ClampToInt32(top),
                ClampToInt32(std::max<std::int64_t>(right - left, 0)),
                ClampToInt32(std::max<std::int64_t>(bottom - top, 0)));
}

// Keeps the primary monitor at the front of the list. A full list refuses even the primary one.
bool CollectMonitorRect(std::vector<Rect>& list, const Rect& monitor, bool primary) {
    if (list.size() >= MaxMonitorRects) return false;
    if (primary) {
        list.insert(list.begin(), monitor);
    } else {
        list.push_back(monitor);
    }
    return true;
}

void CollectMonitorRects(std::vector<Rect>& list) {
    const std::vector<os::DisplayArea> displays = os::ListDisplays();
    for (std::size_t i = 0; i < displays.size(); ++i) {
        // The first display listed is taken as the primary. The rectangles are added to what the
        // list already holds, and the loop ends once it is full.
        if (!CollectMonitorRect(list, ToRect(displays[i].bounds), i == 0)) break;
    }
}

}  // namespace mrth
