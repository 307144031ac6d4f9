// The world map's elements: flashing, the filters that hide them, the
// nearest instance of an element and the script iteration.
#include "tarnwick/morvith3/config/MapElementType.h"
#include "tarnwick/morvith3/worldmap/WorldMap.h"
#include "tarnwick/morvith3/worldmap/WorldMapAreaData.h"
#include "tarnwick/morvith3/worldmap/WorldMapElement.h"
#include "tarnwick/morvith3/worldmap/WorldmapAreaMetadata.h"

namespace mrth::tarnwick {
namespace {

// Calls visit(id) for every map element type of the category.
template <class Visit>
void forEachTypeOfCategory(std::int32_t category, const Visit& visit) {
    const std::int32_t count = mapElementCount();
    for (std::int32_t id = 0; id < count; ++id) {
        // An id without a type is passed over, so gaps in the ids do no harm.
        const MapElementType* const type = getMapElementType(id);
        if (type != nullptr && type->m_category == category) visit(id);
    }
}

}  // namespace

// A count of zero or less is ignored and the earlier one stays.
void WorldMap::setFlashCount(std::int32_t count) {
    if (count > 0) m_flashCount = count;
}

// Ignoring zero and negative values keeps a call from making the period one that advanceFlash
// would find over at every step.
void WorldMap::setFlashPeriod(std::int32_t frames) {
    if (frames > 0) m_flashPeriod = frames;
}

// Replaces whatever was flashing. Only the finished periods start again; the phase runs on, so
// with a period of 50 and a phase of 20 the first period ends after 30 draws.
void WorldMap::flashElement(std::int32_t elementId) {
    m_flashing = {elementId};
    m_flashPeriodsDone = 0;
}

// A category without types leaves the set empty, which stops any flashing.
void WorldMap::flashCategory(std::int32_t category) {
    m_flashing.clear();
    forEachTypeOfCategory(category, [this](std::int32_t id) { m_flashing.insert(id); });
    m_flashPeriodsDone = 0;
}

// Changes only the element's own switch. An element enabled here stays hidden while its category
// is disabled, because the rebuild adds the category's ids back.
void WorldMap::setElementEnabled(std::int32_t elementId, bool enabled) {
    if (enabled) {
        m_disabledElements.erase(elementId);
    } else {
        m_disabledElements.insert(elementId);
    }
    rebuildDisabledSet();
}

// The category and the ids of its types are kept in two sets: the first answers isCategoryEnabled,
// the second feeds the hidden set. If element 7 was also disabled by itself, enabling its category
// leaves 7 hidden.
void WorldMap::setCategoryEnabled(std::int32_t category, bool enabled) {
    if (enabled) {
        m_disabledCategories.erase(category);
        forEachTypeOfCategory(
            category, [this](std::int32_t id) { m_elementsOfDisabledCategories.erase(id); });
    } else {
        m_disabledCategories.insert(category);
        forEachTypeOfCategory(
            category, [this](std::int32_t id) { m_elementsOfDisabledCategories.insert(id); });
    }
    rebuildDisabledSet();
}

// The hidden set is the union of both sources, made anew each time. Erasing single ids from it
// instead would show an element that the other source still hides.
void WorldMap::rebuildDisabledSet() {
    m_hiddenElements = m_disabledElements;
    m_hiddenElements.insert(m_elementsOfDisabledCategories.begin(),
                            m_elementsOfDisabledCategories.end());
}

// Reports the element's own switch alone, so an element hidden through its category still counts
// as enabled here.
bool WorldMap::isElementEnabled(std::int32_t elementId) const {
    return !m_disabledElements.contains(elementId);
}

bool WorldMap::isCategoryEnabled(std::int32_t category) const {
    return !m_disabledCategories.contains(category);
}

// The display tile must lie in the current area and the area must be loaded, otherwise the result
// is empty. Distances are compared as squares, which keeps the order without a root; of two
// equally near instances the first in the table's list wins.
std::optional<Coord> WorldMap::findNearestElement(std::int32_t elementId, const Coord& display) {
    if (!isLoaderReady() || !m_areaData || !m_areaData->isLoaded() || !m_currentArea ||
        !m_currentArea->containsDisplayCoord(display.x, display.y)) {
        return std::nullopt;
    }
    const WorldMapAreaData::ElementTable& table = m_areaData->getElementTable();
    const auto found = table.find(elementId);
    if (found == table.end()) return std::nullopt;
    const WorldMapElement* nearest = nullptr;
    std::int64_t best = 0;
    for (const std::shared_ptr<WorldMapElement>& element : found->second) {
        // Widened to 64 bits before subtracting, so that neither the difference nor its square
        // overflows 32 bits at map distances.
        const std::int64_t dx = std::int64_t{element->m_displayCoord.x} - display.x;
        const std::int64_t dy = std::int64_t{element->m_displayCoord.y} - display.y;
        const std::int64_t distance = dx * dx + dy * dy;
        // Nothing can be nearer than 0, so the search ends here.
        if (distance == 0) return element->m_displayCoord;
        if (nearest == nullptr || distance < best) {
            nearest = element.get();
            best = distance;
        }
    }
    if (nearest == nullptr) return std::nullopt;
    return nearest->m_displayCoord;
}

// Starts the iteration that nextElement continues, by flattening the table's instances into one
// list. The list holds its own handles, so it does not depend on the table staying unchanged
// between script calls.
WorldMap::ElementHandle WorldMap::firstElement() {
    if (!isLoaderReady() || !m_areaData || !m_areaData->isLoaded()) return nullptr;
    m_elementList.clear();
    for (const auto& [id, instances] : m_areaData->getElementTable())
        m_elementList.insert(m_elementList.end(), instances.begin(), instances.end());
    m_elementIterator = 0;
    return nextElement();
}

// Goes on from where the last call stopped and gives null at the end. After centreOn has emptied
// the list it gives null until firstElement fills it again.
WorldMap::ElementHandle WorldMap::nextElement() {
    if (!isLoaderReady() || !m_areaData || !m_areaData->isLoaded()) return nullptr;
    while (m_elementIterator < m_elementList.size()) {
        // The position moves on before the id is tested, so an element with id -1 is passed once
        // and the loop cannot stick on it.
        const ElementHandle& element = m_elementList[m_elementIterator++];
        if (element->getElementId() != -1) return element;
    }
    return nullptr;
}

}  // namespace mrth::tarnwick
