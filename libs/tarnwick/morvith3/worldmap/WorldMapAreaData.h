#pragma once
// A world-map area as the world map draws it. Here: decoding the area's
// records into its composite (WorldMapAreaData_Unpack.cpp).
//
// "compositemap" file (big-endian): square-entry count (2) and the
// entries, zone-entry count (2) and the entries (MapSquareData.h,
// MapZoneData.h), element count (2) and per element its id (smart, 0x7FFF
// is -1), display position (4, packed coordinate) and flag (1, 1 = hidden).

#include <cstdint>

namespace mrth {
class ErrorStatus;
}

namespace mrth::tarnwick {

class Buffer;
class WorldMapComposite;

class WorldMapAreaData {
public:
    // The details record into the composite (its status failing stops
    // here), then the composite map: each entry decoded with a status of
    // its own and kept only when that holds no error (entries of a wrong
    // type, or cut short, are dropped), then the elements. A composite map
    // whose counts or elements are cut short fails the status.
    static void unpackCompositeMap(WorldMapComposite& composite, Buffer& details,
                                   Buffer& compositeMap, std::int32_t areaId, bool includeHidden,
                                   ErrorStatus& status);
    // Replaces the element list; hidden elements (flag 1) only with
    // includeHidden. False when the list is cut short (the elements read
    // whole are kept).
    [[nodiscard]] static bool unpackElements(WorldMapComposite& composite, Buffer& buffer,
                                             bool includeHidden);
};

}  // namespace mrth::tarnwick
