#pragma once
// The world map: the table of world-map areas, the current one with its
// loaded data and loading progress, and the view over it (centre, zoom and
// its animation, the animated scroll, the drag), the sets that hide or
// flash map elements, the elements under the pointer and the script
// iteration over the area's elements. Interfaces draw it in components of
// content type 1400 (the map) and 1401 (the overview); scripts drive it
// through ops 6600-6699 (WorldMapOps).
//
// View tiles are display tiles less the area's first square times 64, so
// view (0, 0) is the south-west corner of the area's bounds; the zoom is
// screen pixels per tile.
//
// Set-up and areas are WorldMap.cpp, the view WorldMap_View.cpp, pointer
// and menu WorldMap_Input.cpp, drawing WorldMap_Draw.cpp, flashing,
// filters and element queries WorldMap_Elements.cpp. Logic thread only;
// the client owns the one world map once its archives are open.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tarnwick/morvith3/world/Coord.h"
#include "tarnwick/morvith3/worldmap/DisplayPoint.h"
#include "tarnwick/morvith3/worldmap/WorldMapAssets.h"

namespace mrth::tarnwick {

class Archive;
class Font;
class PixToolkit;
class WorldMapAreaData;
class WorldMapElement;
class WorldMapHost;
class WorldMapLoader;
class WorldmapAreaMetadata;

// Pixels per tile of a zoom percent: 25, 37, 50, 75, 100 give 1, 1.5, 2,
// 3, 4; any other percent 8.
[[nodiscard]] float zoomPercentToFactor(std::int32_t percent);

class WorldMap {
public:
    using Area = std::shared_ptr<const WorldmapAreaMetadata>;
    using ElementHandle = std::shared_ptr<const WorldMapElement>;
    // A font of the client's font table by id; null when it has none.
    using FontLookup = std::function<std::shared_ptr<const Font>(std::int32_t fontId)>;

    static constexpr std::int32_t SquareTiles = 64;
    static constexpr std::int32_t DefaultScrollDivisor = 8;
    static constexpr std::int32_t DefaultFlashCount = 3;
    static constexpr std::int32_t DefaultFlashPeriod = 50;
    static constexpr std::int64_t ZoomMs = 512;
    static constexpr std::int64_t DoubleClickMs = 500;
    static constexpr std::int32_t DoubleClickPixels = 25;
    // Cycles between two refreshes of the elements' variants.
    static constexpr std::int32_t ElementRefreshCycles = 100;
    static constexpr std::int32_t StaffRightsLevel = 2;
    // Held together by staff, a press sends the tile instead of a click.
    static constexpr std::int32_t TeleportKeyA = 82;
    static constexpr std::int32_t TeleportKeyB = 81;
    // Action codes of element options 1 to 5.
    static constexpr std::int32_t FirstElementAction = 1008;
    static constexpr std::int32_t ElementOptions = 5;

    explicit WorldMap(WorldMapHost& host);
    ~WorldMap();
    WorldMap(const WorldMap&) = delete;
    WorldMap& operator=(const WorldMap&) = delete;

    WorldMapHost& host() { return m_host; }

    // --- Set-up and areas (WorldMap.cpp) ---
    // Keeps the archives (which outlive the map), the text font and the
    // map scenes; the label fonts are fonts 3, 4 and 5 for sizes 0, 1, 2;
    // the area table is read from every file of the "details" group (an
    // area that fails to decode is dropped and logged; a later area of the
    // same internal name replaces an earlier one), the last main area
    // becomes current.
    void init(Archive& worldMap, Archive& geography, Archive& ground,
              std::shared_ptr<const Font> textFont, const FontLookup& fonts,
              MapSceneSprites mapScenes);
    // The table in file-id order.
    const std::vector<Area>& areas() const { return m_areas; }
    [[nodiscard]] Area getAreaById(std::int32_t id) const;
    [[nodiscard]] Area findAreaContaining(std::int32_t plane, std::int32_t x, std::int32_t y) const;
    // A new current area gets new, empty area data, the loader starts on it
    // and the view centres on its origin.
    void setCurrentArea(const Area& area);
    void setCurrentAreaById(std::int32_t id);
    [[nodiscard]] std::int32_t getCurrentAreaId() const;
    const Area& getCurrentArea() const { return m_currentArea; }
    const Area& mainArea() const { return m_mainArea; }
    // The area holding the tile (else, with force, the main one), made
    // current and centred on the tile when it is not the last jumped to.
    void jumpToArea(std::int32_t plane, std::int32_t x, std::int32_t y, bool force);
    // The area current (not re-centred on its origin), then centred on
    // first when the area holds it and forceSecond is off, else on second.
    void showArea(const Area& area, const Coord& first, const Coord& second, bool forceSecond);

    // --- View (WorldMap_View.cpp) ---
    // Centres at once on the tile through the current area (its origin when
    // it does not hold the tile; unchanged when not even that converts),
    // with the area's default zoom; the script element list and the area's
    // element table are emptied.
    void centreOn(std::int32_t plane, std::int32_t x, std::int32_t y);
    // Animated, to a display point the area holds.
    void setCentre(std::int32_t displayX, std::int32_t displayY);
    // At once; ends the scroll and any drag.
    void jumpTo(std::int32_t displayX, std::int32_t displayY);
    void setCentreByCoord(std::int32_t plane, std::int32_t x, std::int32_t y);
    void jumpToCoord(std::int32_t plane, std::int32_t x, std::int32_t y);
    // The centre as a display point (-1 without an area) and as a tile.
    [[nodiscard]] std::int32_t getCentreX() const;
    [[nodiscard]] std::int32_t getCentreY() const;
    [[nodiscard]] Coord getCentreCoord() const;
    void setTargetZoom(std::int32_t percent);
    [[nodiscard]] std::int32_t getZoomPercent() const;
    // One loading step, then the progress.
    std::int32_t getLoadingProgress();
    [[nodiscard]] bool isLoaderReady() const;
    // The zoom animation and the scroll animation of one frame.
    void updateZoom();
    void updateScroll();

    // --- Pointer and menu (WorldMap_Input.cpp); the rectangle is the map
    // component's, pointer positions are in the same space ---
    // The animations, then the hover events of the elements under the
    // pointer: 15 on entering, 17 on staying, 16 on leaving.
    void processMouse(std::int32_t pointerX, std::int32_t pointerY, bool pointerInside,
                      std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    // The options of the first element under the pointer that has any.
    void addMenuEntries(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                        std::int32_t pointerX, std::int32_t pointerY);
    // A chosen option: triggers 10-14 for 1008-1012, 76 for any other code.
    void triggerElementOp(std::int32_t actionCode, std::int32_t elementId, std::int32_t worldCoord,
                          std::int32_t displayCoord);
    // The hovered tile, the double click (or staff tile) and the drag.
    void handleDrag(std::int32_t pointerX, std::int32_t pointerY, bool held, bool pressed);
    // The hovered tile and what a press on it sends.
    void updateView(std::int32_t pointerX, std::int32_t pointerY, bool pressed, std::int64_t nowMs);

    // --- Drawing (WorldMap_Draw.cpp) ---
    void draw(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
              std::int32_t cycle, PixToolkit& toolkit);
    void drawLoadingBar(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                        std::int32_t progress, PixToolkit& toolkit) const;
    void drawOverview(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      PixToolkit& toolkit);
    // What a drawn map shows of the map's state (the area, the view and its
    // animations, the pointer's coordinate, the flashing): equal for two
    // frames that draw the same map. Drawing changes by itself while the
    // map loads, flashes (a step each drawn frame) or animates its zoom
    // or scroll (settled false), and when its icons are looked at again
    // (refreshCycle: the first cycle that does).
    struct DrawnState {
        const void* area = nullptr;
        std::int32_t centreX = 0;
        std::int32_t centreY = 0;
        float zoom = 0.0f;
        float targetZoom = 0.0f;
        Coord hoveredCoord;
        bool showCoordinate = false;
        bool elementsDisabled = false;
        std::size_t hiddenElements = 0;
        friend bool operator==(const DrawnState&, const DrawnState&) = default;
    };
    DrawnState drawnState() const;
    bool settled() const;
    std::int32_t nextRefreshCycle() const {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(m_elementRefreshCycle) +
                                         static_cast<std::uint32_t>(ElementRefreshCycles) + 1u);
    }

    // One ageing step of the square image cache, at the end of a frame.
    void ageCache();

    // --- Flashing, filters, element queries (WorldMap_Elements.cpp) ---
    // Positive values only.
    void setFlashCount(std::int32_t count);
    void setFlashPeriod(std::int32_t frames);
    void resetFlashCount() { m_flashCount = DefaultFlashCount; }
    void resetFlashPeriod() { m_flashPeriod = DefaultFlashPeriod; }
    void setFlashForever(bool forever) { m_flashForever = forever; }
    void flashElement(std::int32_t elementId);
    void flashCategory(std::int32_t category);
    void stopFlashing() { m_flashing.clear(); }
    void setElementsEnabled(bool enabled) { m_elementsDisabled = !enabled; }
    bool areElementsEnabled() const { return !m_elementsDisabled; }
    void setElementEnabled(std::int32_t elementId, bool enabled);
    void setCategoryEnabled(std::int32_t category, bool enabled);
    [[nodiscard]] bool isElementEnabled(std::int32_t elementId) const;
    [[nodiscard]] bool isCategoryEnabled(std::int32_t category) const;
    // The display tile of the instance of the element nearest the display
    // point (the plane ignored; ties to the first in table order).
    [[nodiscard]] std::optional<Coord> findNearestElement(std::int32_t elementId,
                                                          const Coord& display);
    // The script iteration over the area's elements; null when none is left.
    ElementHandle firstElement();
    ElementHandle nextElement();

    // --- State, for the ops, the client and tests ---
    void setShowCoordinate(bool on) { m_showCoordinate = on; }
    bool showCoordinate() const { return m_showCoordinate; }
    std::int32_t centreX() const { return m_centreX; }
    std::int32_t centreY() const { return m_centreY; }
    float zoom() const { return m_zoom; }
    float targetZoom() const { return m_targetZoom; }
    bool hasScrollTarget() const { return m_scrollTargetX != -1 || m_scrollTargetY != -1; }
    bool dragging() const { return m_dragAnchorX != -1; }
    std::int32_t visibleWidth() const { return m_visibleWidth; }
    std::int32_t visibleHeight() const { return m_visibleHeight; }
    const Coord& hoveredCoord() const { return m_hoveredCoord; }
    std::int32_t flashCount() const { return m_flashCount; }
    std::int32_t flashPeriod() const { return m_flashPeriod; }
    std::int32_t flashPhase() const { return m_flashPhase; }
    std::int32_t flashPeriodsDone() const { return m_flashPeriodsDone; }
    const MapElementIdSet& flashing() const { return m_flashing; }
    const MapElementIdSet& hiddenElements() const { return m_hiddenElements; }
    // Null before init.
    const WorldMapLoader* loader() const { return m_loader.get(); }
    // Null without a current area.
    WorldMapAreaData* areaData() { return m_areaData.get(); }

private:
    // The view tiles the area data is asked about for a rectangle, each
    // side margin tiles beyond those drawn.
    struct ViewTiles {
        std::int32_t left = 0;
        std::int32_t bottom = 0;
        std::int32_t right = 0;
        std::int32_t top = 0;
    };
    ViewTiles viewTiles(std::int32_t width, std::int32_t height, std::int32_t margin) const;
    void makeCurrent(const Area& area);
    // The display point of a tile through the current area.
    std::optional<DisplayPoint> toDisplay(std::int32_t plane, std::int32_t x, std::int32_t y) const;
    // Loads the area data when it is not yet; whether it is loaded.
    bool ensureLoaded();
    std::vector<ElementHandle> elementsUnder(std::int32_t x, std::int32_t y, std::int32_t width,
                                             std::int32_t height, std::int32_t pointerX,
                                             std::int32_t pointerY) const;
    void runElementEvent(std::int32_t trigger, const WorldMapElement& element,
                         std::int32_t pointerX, std::int32_t pointerY);
    void advanceFlash();
    void rebuildDisabledSet();

    WorldMapHost& m_host;
    Archive* m_worldMapArchive = nullptr;
    Archive* m_geography = nullptr;
    Archive* m_ground = nullptr;

    bool m_showCoordinate = false;
    std::int32_t m_scrollDivisor = DefaultScrollDivisor;
    std::shared_ptr<const Font> m_textFont;
    WorldMapFonts m_fonts;
    MapSceneSprites m_mapScenes;
    std::vector<Area> m_areas;
    Area m_mainArea;
    Area m_currentArea;
    Area m_lastJumpedArea;
    std::unique_ptr<WorldMapAreaData> m_areaData;
    std::unique_ptr<WorldMapLoader> m_loader;

    std::int32_t m_centreX = 0;
    std::int32_t m_centreY = 0;
    std::int64_t m_centreTimeMs = -1;
    std::int32_t m_scrollTargetX = -1;
    std::int32_t m_scrollTargetY = -1;
    float m_zoom = 0.0f;
    float m_targetZoom = 0.0f;
    float m_zoomStart = 0.0f;
    std::int64_t m_zoomStartTimeMs = 0;
    std::int32_t m_visibleWidth = -1;
    std::int32_t m_visibleHeight = -1;
    std::int32_t m_lastLeft = -1;
    std::int32_t m_lastTop = -1;

    std::int32_t m_flashCount = DefaultFlashCount;
    std::int32_t m_flashPeriod = DefaultFlashPeriod;
    bool m_flashForever = false;
    MapElementIdSet m_flashing;
    std::int32_t m_flashPeriodsDone = -1;
    std::int32_t m_flashPhase = 0;

    std::int32_t m_dragAnchorX = -1;
    std::int32_t m_dragAnchorY = -1;
    std::int64_t m_pressTimeMs = 0;
    std::int32_t m_pressX = 0;
    std::int32_t m_pressY = 0;
    // Set by the press that completed a double click: it is no first click.
    bool m_doubleClickSent = false;

    MapElementIdSet m_disabledElements;
    std::set<std::int32_t> m_disabledCategories;
    MapElementIdSet m_elementsOfDisabledCategories;
    MapElementIdSet m_hiddenElements;
    bool m_elementsDisabled = false;
    std::int32_t m_elementRefreshCycle = 0;
    std::array<std::int32_t, ElementOptions> m_menuActions{1008, 1009, 1010, 1011, 1012};

    std::vector<ElementHandle> m_elementList;
    std::size_t m_elementIterator = 0;
    std::map<std::int32_t, ElementHandle> m_hoveredElements;
    Coord m_hoveredCoord;
};

}  // namespace mrth::tarnwick
