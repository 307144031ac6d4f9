/*
 * Decodes an area's metadata from one buffer, then its composite map from a second one, into a
 * WorldMapComposite. The composite map is three counted lists read back to back, squares, zones,
 * elements, so each list starts where the one before it ended and the order cannot change. Running
 * out of data shows as the buffer's overrun mark, tested once all three lists have been read.
 */
#include <memory>

#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/worldmap/WorldMapAreaData.h"
#include "tarnwick/morvith3/worldmap/WorldMapComposite.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t CompositeHiddenFlag = 1;

// count entries of the kind; stops at the end of the buffer.
template <class Entry>
void unpackCompositeEntries(Buffer& buffer, std::vector<std::shared_ptr<Entry>>& out) {
    out.clear();
    const std::int32_t count = buffer.readUnsignedShort();
    for (std::int32_t i = 0; i < count && !buffer.hasOverrun(); ++i) {
        auto entry = std::make_shared<Entry>();
        ErrorStatus own;
        entry->unpack(buffer, own);
        // An entry that fails its own unpack is left out without failing the area, as its error
        // stays in own.
        if (!own.Failed()) out.push_back(std::move(entry));
    }
}

}  // namespace

void WorldMapAreaData::unpackCompositeMap(WorldMapComposite& composite, Buffer& details,
                                          Buffer& compositeMap, std::int32_t areaId,
                                          bool includeHidden, ErrorStatus& status) {
    composite.unpack(details, areaId, status);
    if (status.Failed()) return;
    // A mark left by earlier reads would end the entry loops at once.
    compositeMap.clearOverrun();
    unpackCompositeEntries(compositeMap, composite.m_squares);
    unpackCompositeEntries(compositeMap, composite.m_zones);
    if (!unpackElements(composite, compositeMap, includeHidden) || compositeMap.hasOverrun())
        status.Fail("WorldMapAreaData.unpackCompositeMap - composite map is truncated");
}

bool WorldMapAreaData::unpackElements(WorldMapComposite& composite, Buffer& buffer,
                                      bool includeHidden) {
    composite.m_elements.clear();
    const std::int32_t count = buffer.readUnsignedShort();
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t elementId = buffer.readSmartInt();
        const Coord position = Coord::fromPacked(buffer.readInt());
        const std::int32_t flag = buffer.readUnsignedByte();
        if (buffer.hasOverrun()) return false;
        // Skipped only after its three fields are read, which keeps the buffer at the next
        // element.
        if (flag == CompositeHiddenFlag && !includeHidden) continue;
        composite.m_elements.push_back(
            std::make_shared<WorldMapFixedElement>(elementId, position, position));
    }
    return !buffer.hasOverrun();
}

}  // namespace mrth::tarnwick
