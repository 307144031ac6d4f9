// The world map's set-up and its areas: the table read from the "details"
// group, the current area and the jumps between areas.
#include "tarnwick/morvith3/worldmap/WorldMap.h"

#include <algorithm>
#include <utility>

#include "core/ErrorStatus.h"
#include "core/LogManager.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/worldmap/WorldMapAreaData.h"
#include "tarnwick/morvith3/worldmap/WorldMapElement.h"
#include "tarnwick/morvith3/worldmap/WorldMapHost.h"
#include "tarnwick/morvith3/worldmap/WorldMapLoader.h"
#include "tarnwick/morvith3/worldmap/WorldmapAreaMetadata.h"

namespace mrth::tarnwick {
namespace {

constexpr std::string_view DetailsGroup = "details";
// Label sizes 0, 1, 2 take these fonts of the client's font table.
constexpr std::int32_t LabelFontIds[] = {3, 4, 5};

void logDroppedArea(std::int32_t fileId, const char* why) {
    LogManager::Instance().Log(0, 3, __FILE__, __LINE__, "world-map area %d dropped: %s",
                               static_cast<int>(fileId), why);
}

}  // namespace

WorldMap::WorldMap(WorldMapHost& host) : m_host(host) {}

WorldMap::~WorldMap() = default;

void WorldMap::init(Archive& worldMap, Archive& geography, Archive& ground,
                    std::shared_ptr<const Font> textFont, const FontLookup& fonts,
                    MapSceneSprites mapScenes) {
    m_worldMapArchive = &worldMap;
    m_geography = &geography;
    m_ground = &ground;
    m_textFont = std::move(textFont);
    m_mapScenes = std::move(mapScenes);
    m_fonts.clear();
    // The index is the label size that m_fonts is keyed by. An empty lookup function leaves a null
    // font for each size rather than being called, which would throw.
    for (std::int32_t size = 0; size < static_cast<std::int32_t>(std::size(LabelFontIds)); ++size)
        m_fonts[size] = fonts ? fonts(LabelFontIds[size]) : nullptr;
    // Must exist before setCurrentArea below, which does nothing while the loader is null.
    m_loader = std::make_unique<WorldMapLoader>(worldMap);

    m_areas.clear();
    m_mainArea.reset();
    const std::int32_t details = worldMap.getGroupId(DetailsGroup);
    std::vector<std::int32_t> fileIds;
    if (details >= 0 && worldMap.getFileIds(fileIds, details) == CacheResult::Ready) {
        // Ascending ids make "later" mean the higher file id when two areas share a name, and
        // leave the table in file-id order.
        std::sort(fileIds.begin(), fileIds.end());
        for (const std::int32_t fileId : fileIds) {
            std::shared_ptr<Buffer> file;
            if (worldMap.getFile(file, details, fileId, nullptr, false) != CacheResult::Ready) {
                logDroppedArea(fileId, "its details file is not there");
                continue;
            }
            auto area = std::make_shared<WorldmapAreaMetadata>();
            // A fresh status for each file, so one area that fails to decode does not make the
            // next one look failed.
            ErrorStatus status(ErrorDetails::Capture);
            area->unpack(*file, fileId, status);
            if (status.Failed()) {
                logDroppedArea(fileId, status.Message().c_str());
                continue;
            }
            // One entry per internal name, the later file's.
            std::erase_if(m_areas, [&](const Area& entered) {
                return entered->internalName() == area->internalName();
            });
            // Has to come before the push, whose move leaves area null.
            if (area->isMain()) m_mainArea = area;
            m_areas.push_back(std::move(area));
        }
    }
    // After a second init the main area is a newly read object, so it differs from the one still
    // held as current and is set up again. A null main area changes nothing.
    setCurrentArea(m_mainArea);
    // Forgetting the last jump lets the first unforced jumpToArea after init go through, whichever
    // area it finds.
    m_lastJumpedArea.reset();
}

WorldMap::Area WorldMap::getAreaById(std::int32_t id) const {
    for (const Area& area : m_areas)
        if (area->id() == id) return area;
    return nullptr;
}

// Where areas overlap, the first in table order wins, which is the one with the lowest file id.
WorldMap::Area WorldMap::findAreaContaining(std::int32_t plane, std::int32_t x,
                                            std::int32_t y) const {
    for (const Area& area : m_areas)
        if (area->contains(plane, x, y)) return area;
    return nullptr;
}

// Needs a non-null area and a finished init: the callers here test m_loader, which init sets after
// the archives used below. It does not touch the view, so the caller must centre it afterwards.
void WorldMap::makeCurrent(const Area& area) {
    m_currentArea = area;
    m_areaData = std::make_unique<WorldMapAreaData>(m_mapScenes, m_fonts, *m_geography, *m_ground,
                                                    m_host.textures());
    m_loader->setArea(area->internalName());
}

void WorldMap::setCurrentArea(const Area& area) {
    // Areas are compared by pointer. Setting the area that is already current returns here, so the
    // view keeps its place instead of going back to the origin.
    if (!area || area == m_currentArea || m_loader == nullptr) return;
    makeCurrent(area);
    // The -1 values stand for no tile, so that centreOn falls back to the area's origin.
    centreOn(-1, -1, -1);
}

void WorldMap::setCurrentAreaById(std::int32_t id) {
    if (const Area area = getAreaById(id)) setCurrentArea(area);
}

std::int32_t WorldMap::getCurrentAreaId() const {
    return m_currentArea ? m_currentArea->id() : -1;
}

void WorldMap::jumpToArea(std::int32_t plane, std::int32_t x, std::int32_t y, bool force) {
    Area area = findAreaContaining(plane, x, y);
    if (!area && force) area = m_mainArea;
    // Without force, a second jump into the area last jumped to is ignored even for a different
    // tile: of two such jumps inside one area, only the first moves the view. With force the view
    // is centred each time, provided some area was found or a main one exists.
    if (!area || (area == m_lastJumpedArea && !force)) return;
    m_lastJumpedArea = area;
    // For a new area this centres on the origin first, and the call after it moves the view to the
    // tile. For the current area it does nothing and only that second call counts.
    setCurrentArea(area);
    centreOn(plane, x, y);
}

void WorldMap::showArea(const Area& area, const Coord& first, const Coord& second,
                        bool forceSecond) {
    if (!area || m_loader == nullptr) return;
    // Calls makeCurrent rather than setCurrentArea, so that the view is centred once, on the
    // chosen target, without a stop at the origin.
    if (area != m_currentArea) makeCurrent(area);
    // The second coordinate is not tested against the area; if the area does not hold it,
    // centreOn's own fallback decides.
    const Coord& target =
        !forceSecond && area->contains(first.plane, first.x, first.y) ? first : second;
    centreOn(target.plane, target.x, target.y);
}

}  // namespace mrth::tarnwick
