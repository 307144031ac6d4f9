#pragma once
// The saved window placement and where it lands on today's displays.
//
// The record, big-endian, 35 bytes as written (34 are enough to read it):
//   0  1  placement flags (not read back)
//   1  1  show command
//   2 16  minimised and maximised positions (not read back)
//  18 16  normal outer rectangle: left, top, right, bottom (signed, desktop)
//  34  1  fullscreen (non-zero = on); optional

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/Rect.h"
#include "platform/os/OsVideo.h"

namespace mrth {

constexpr std::size_t PlacementRecordBytes = 35;
constexpr std::size_t MinimumPlacementBytes = 34;
constexpr std::size_t MaxMonitorRects = 12;

// Show commands of the record and of AppWindow::Show.
constexpr std::int32_t ShowHidden = 0;
constexpr std::int32_t ShowNormal = 1;
constexpr std::int32_t ShowMinimised = 2;
constexpr std::int32_t ShowMaximised = 3;
constexpr std::int32_t ShowDefault = 5;

struct SavedPlacement {
    // ShowNormal, ShowMinimised or ShowMaximised; any other saved value
    // reads as ShowNormal.
    std::int32_t showCommand = ShowNormal;
    // The window with its frame, desktop pixels.
    Rect outer;
    bool hasFullscreen = false;
    bool fullscreen = false;
};

// False, leaving out alone, for a record shorter than MinimumPlacementBytes.
[[nodiscard]] bool ReadSavedPlacement(std::span<const std::uint8_t> bytes, SavedPlacement& out);

// The display a rectangle belongs to: the one it overlaps most, else the
// nearest. Only for a non-empty list.
std::size_t NearestDisplay(const Rect& rect, std::span<const os::DisplayArea> displays);

// Brings a saved outer rectangle onto the displays: one that misses the
// nearest display's usable area moves to that area's top-left corner with
// its size kept; one wider or taller than the area is cut at the area's
// right and bottom edges, and at its left and top edges where it still does
// not fit. Without displays the size is kept and the position becomes 0, 0.
Rect FitToDisplays(const Rect& outer, std::span<const os::DisplayArea> displays);

// Adds one monitor to a list of at most MaxMonitorRects: the primary at the
// front, others at the back. False, adding nothing, once the list is full.
bool CollectMonitorRect(std::vector<Rect>& list, const Rect& monitor, bool primary);

// Lists the displays into list with CollectMonitorRect, display 0 (the
// primary) first; stops when the list is full.
void CollectMonitorRects(std::vector<Rect>& list);

}  // namespace mrth
