#pragma once
// The saved window placement as the preferences keep it: 35 bytes,
// big-endian (platform/WindowPlacement.h reads it back).

#include <cstdint>
#include <vector>

#include "platform/WindowPlacement.h"

namespace mrth {

// Flags 0; show command 1, 2 or 3 (normal, minimised, maximised);
// minimised and maximised positions -1 (the host does not keep them); the
// normal outer rectangle as left, top, right, bottom; fullscreen 0 or 1.
std::vector<std::uint8_t> BuildPlacementRecord(const SavedPlacement& placement);

}  // namespace mrth
