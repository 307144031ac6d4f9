#pragma once
// The minimap: an image of the loaded 104 x 104 tile region of one level
// (floors, walls, doors, map scenes), rendered once per level or scale, and
// drawn turned with the camera about the local player into a shaped
// component, with tile highlights, map-function icons, dots for ground
// items, NPCs and players, the hint marker, the walk flag and the centre
// mark over it. A click inside it is a walk (client packet 37).
//
// Image geometry: side = scale x 104 + 96, a margin of 48 pixels all round;
// tile (x, y) is the scale x scale block at column 48 + x x scale, row
// 48 + (103 - y) x scale (y grows upwards).
//
// Lifetime, sprites and icons are in Minimap.cpp, the image in
// Minimap_Render.cpp, drawing in Minimap_Draw.cpp, the click in
// Minimap_Click.cpp. Logic thread only; the client owns the one minimap for
// its whole run.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "core/SharedArray.h"
#include "tarnwick/morvith3/worldmap/MinimapHost.h"

namespace mrth::tarnwick {

class Archive;
class Component;
class Font;
class IndexedSprite;
class PixToolkit;
class Scene;
class SoftwarePixToolkit;
class Sprite;
struct GraphicsDefaults;
struct SceneHighlight;
struct SpriteMask;

// Dot kinds; the script ops name them by number.
namespace MinimapDot {
inline constexpr std::int32_t Friend = 0;
inline constexpr std::int32_t Team = 1;
inline constexpr std::int32_t FriendChannel = 2;
inline constexpr std::int32_t ClanMate = 3;
inline constexpr std::int32_t Player = 4;
inline constexpr std::int32_t GroundItem = 5;
inline constexpr std::int32_t Npc = 6;
inline constexpr std::int32_t Kinds = 7;
}  // namespace MinimapDot

struct MinimapDotStyle {
    std::int32_t fill = 0;     // 0xRRGGBB
    std::int32_t outline = 0;  // 0xRRGGBB
    std::int32_t width = 0;    // outline pixels
    bool visible = false;
    bool label = false;
};

struct MinimapIcon {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t elementId = -1;
    std::shared_ptr<const Sprite> sprite;  // taken from the element when first drawn
};

class Minimap {
public:
    static constexpr std::int32_t DefaultScale = 4;
    static constexpr std::int32_t MinScale = 2;
    static constexpr std::int32_t MaxScale = 8;
    static constexpr std::int32_t RegionTiles = 104;
    static constexpr std::int32_t Margin = 48;
    static constexpr std::int32_t Levels = 4;
    static constexpr std::int32_t MaxIconsPerLevel = 200;
    static constexpr std::int32_t DefaultIconMinScale = 3;
    // The sprite sets loadSprites counts.
    static constexpr std::int32_t SpriteSets = 4;
    // Markers beyond this squared distance from the centre are not drawn;
    // within PlainDistanceSquared they are drawn without the shape mask.
    static constexpr std::int64_t MarkerDistanceSquared = 6400;
    static constexpr std::int64_t PlainDistanceSquared = 2500;
    // The hint becomes a rim arrow from just over 65 to under 300 pixels.
    static constexpr std::int64_t ArrowDistanceSquared = 4226;
    static constexpr std::int64_t HintDistanceSquared = 90000;
    // The widest dot outline a script may ask for: each pixel of it grows
    // the dot's sprite on every side, so a huge width would be refused by
    // the allocator rather than drawn.
    static constexpr std::int32_t MaxDotOutlineWidth = 16;
    static constexpr std::int32_t WalkClickGesture = 17;
    static constexpr std::int32_t RunKey = 82;    // Ctrl
    static constexpr std::int32_t ShiftKey = 81;  // with Ctrl: the other run mode
    static constexpr std::uint32_t CentreColour = 0xFFFFFF;

    explicit Minimap(MinimapHost& host);
    ~Minimap();
    Minimap(const Minimap&) = delete;
    Minimap& operator=(const Minimap&) = delete;

    // --- Lifetime, sprites, styles (Minimap.cpp) ---

    // A new black image of side scale x 104 + 96 (scale held to 2..8) and
    // the image toolkit bound to it.
    void setScale(std::int32_t scale);
    // Keeps the map-scene set; loads whichever of the compass, the hint
    // arrow, the marker set and the dot base set (graphics defaults entries
    // 1, 2, 7, 9) is missing. Answers how many were present before the call.
    std::int32_t loadSprites(std::vector<std::shared_ptr<IndexedSprite>> mapScenes,
                             Archive& sprites, const GraphicsDefaults& defaults);
    // The seven default styles, every kind visible and unlabelled, and the
    // label font.
    void initDots(std::shared_ptr<const Font> labelFont);
    // The hint arrow at its full size (the loader, after initDots).
    void untrimHintArrow();
    void releaseSprites();

    // Nothing for a kind outside 0..6, a width outside 0..MaxDotOutlineWidth,
    // or the same style again once the dot is built.
    void setDotStyle(std::int32_t kind, std::int32_t fill, std::int32_t outline,
                     std::int32_t width);
    // (fill, outline, width); (0, 0, 2) outside 0..6.
    [[nodiscard]] std::array<std::int32_t, 3> getDotStyle(std::int32_t kind) const;
    void setDotVisible(std::int32_t kind, bool on);
    [[nodiscard]] bool isDotVisible(std::int32_t kind) const;
    void setDotOption(std::int32_t kind, bool on);
    [[nodiscard]] bool getDotOption(std::int32_t kind) const;

    // The scale held to 2..8; when it changed, a new image, the highlight
    // sprites dropped and the level rendered at once.
    void setZoom(const Scene* scene, std::int32_t scale, std::int32_t level);

    // --- The image (Minimap_Render.cpp) ---

    void render(std::int32_t level, const Scene* scene);

    // --- Icons (Minimap.cpp) ---

    void addMapFunctionIcon(std::int32_t level, std::int32_t x, std::int32_t y,
                            std::int32_t elementId);
    void removeMapFunctionIcon(std::int32_t elementId, std::int32_t level, std::int32_t x,
                               std::int32_t y);
    // The region moved: rendered level -1, no icons on any level.
    void onRegionChange();
    // A new session: as a region change, and the server's state back to 0.
    void resetForLogin();

    // --- Drawing (Minimap_Draw.cpp) ---

    // Into toolkit at (x, y); false only when the component has no shape
    // mask.
    bool draw(PixToolkit& toolkit, const Component& component, std::int32_t x, std::int32_t y,
              const MinimapHint& hint);
    void drawCompass(PixToolkit& toolkit, const Component& component, std::int32_t x,
                     std::int32_t y, std::int32_t yaw);

    // --- Input (Minimap_Click.cpp) ---

    // Once a frame for each minimap component: the walk click, the hover and
    // the wheel.
    void handleClick(const Component& component, std::int32_t x, std::int32_t y,
                     bool pointerOver);

    // --- Fields ---

    std::int32_t scale() const { return m_scale; }
    std::int32_t imageSide() const { return m_side; }
    std::span<const std::uint32_t> image() const { return {m_image.data(), m_image.size()}; }
    std::int32_t renderedLevel() const { return m_renderedLevel; }
    // -1 makes the client's next tick render again.
    void setRenderedLevel(std::int32_t level) { m_renderedLevel = level; }
    std::int32_t state() const { return m_state; }
    void setState(std::int32_t state) { m_state = state; }
    bool wheelZoom() const { return m_wheelZoom; }
    void setWheelZoom(bool on) { m_wheelZoom = on; }
    std::int32_t iconMinScale() const { return m_iconMinScale; }
    void setIconMinScale(std::int32_t scale) { m_iconMinScale = scale; }
    bool showIgnoredPlayers() const { return m_showIgnoredPlayers; }
    void setShowIgnoredPlayers(bool on) { m_showIgnoredPlayers = on; }
    std::int32_t iconCount(std::int32_t level) const;
    const MinimapIcon& icon(std::int32_t level, std::int32_t index) const;
    std::size_t highlightSpriteCount() const { return m_highlightSprites.size(); }
    const std::shared_ptr<Sprite>& dotSprite(std::int32_t kind) const;
    const std::shared_ptr<Sprite>& hintArrow() const { return m_hintArrow; }
    MinimapHost& host() { return m_host; }

    // The tile-highlight sprite of a style at a scale (exposed for tests).
    static std::shared_ptr<Sprite> buildTileHighlightSprite(std::int32_t scale,
                                                            const SceneHighlight& style);
    // The offset turned by the yaw, as the map turns: x east, y north.
    static std::pair<std::int64_t, std::int64_t> rotateOffset(std::int64_t dx, std::int64_t dy,
                                                              std::int32_t yaw);
    // Fine units to map pixels at a scale, truncated.
    static std::int32_t finePixels(std::int32_t fine, std::int32_t scale);

private:
    // The frame being drawn: what every overlay needs.
    struct Frame {
        PixToolkit* toolkit = nullptr;
        const SpriteMask* mask = nullptr;
        std::int32_t x = 0;
        std::int32_t y = 0;
        MinimapView view;
        std::int32_t px = 0;  // the local player in map pixels
        std::int32_t py = 0;
    };
    // Tiles [firstX, endX) x [firstY, endY) around the player.
    struct TileWindow {
        std::int32_t firstX = 0;
        std::int32_t endX = 0;
        std::int32_t firstY = 0;
        std::int32_t endY = 0;
    };
    struct Placed {
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::int64_t distanceSquared = 0;
    };
    using HighlightEntry = std::pair<std::int32_t, std::shared_ptr<Sprite>>;

    bool validLevel(std::int32_t level) const { return level >= 0 && level < Levels; }
    std::uint32_t* blockAt(std::int32_t x, std::int32_t y);
    void renderTileLocations(const Scene& scene, std::int32_t level, std::int32_t x,
                             std::int32_t y);
    void paintWall(std::int32_t x, std::int32_t y, std::int32_t shape, std::int32_t rotation,
                   std::uint32_t colour);
    void paintDiagonal(std::int32_t x, std::int32_t y, std::int32_t rotation, std::uint32_t colour);
    enum class SceneLayer { WallOrObject, GroundDecoration };
    void drawMapScene(std::int32_t mapSceneId, std::int32_t sizeX, std::int32_t sizeY,
                      std::int32_t x, std::int32_t y, SceneLayer layer);

    Placed placeSprite(const Frame& frame, std::int64_t dx, std::int64_t dy,
                       const Sprite* sprite) const;
    void drawMarkerSprite(const Frame& frame, const Sprite* sprite, const Placed& at);
    // Places and draws a sprite at a map offset (icons, markers, the flag).
    void drawMarkerAt(const Frame& frame, const Sprite* sprite, std::int64_t dx, std::int64_t dy);
    template <typename Label>
    void drawDot(const Frame& frame, std::int32_t kind, std::int64_t dx, std::int64_t dy,
                 const Label& label);
    void drawDotLabel(const Frame& frame, std::int32_t kind, const std::string& text,
                      const Placed& at);
    void drawHintMarker(const Frame& frame, std::int64_t dx, std::int64_t dy);
    bool hintOffset(const Frame& frame, const MinimapHint& hint, std::int64_t& dx,
                    std::int64_t& dy) const;
    void drawTileHighlights(const Frame& frame, const TileWindow& window);
    void drawTileHighlight(const Frame& frame, const SceneHighlight& style, std::int64_t dx,
                           std::int64_t dy);
    void drawIcons(const Frame& frame);
    void drawGroundItems(const Frame& frame, const TileWindow& window);
    void drawNpcs(const Frame& frame);
    void drawPlayers(const Frame& frame);
    const Sprite* marker(std::size_t index) const;

    MinimapHost& m_host;
    bool m_showIgnoredPlayers = true;
    std::int32_t m_renderedLevel = -1;
    std::array<std::int32_t, Levels> m_iconCounts{};
    std::array<std::array<MinimapIcon, MaxIconsPerLevel>, Levels> m_icons{};
    // Sorted by key.
    std::vector<HighlightEntry> m_highlightSprites;
    SharedArray<std::uint32_t> m_image;
    std::shared_ptr<Sprite> m_imageSprite;  // shares m_image's pixels
    std::int32_t m_side = 0;
    std::int32_t m_scale = DefaultScale;
    // The line colours of the scale the image was last rendered at.
    std::uint32_t m_wallColour = 0xFFFFFFFF;
    std::uint32_t m_doorColour = 0xFFFF0000;
    std::unique_ptr<SoftwarePixToolkit> m_imageToolkit;
    std::int32_t m_state = 0;
    bool m_wheelZoom = true;
    std::int32_t m_iconMinScale = DefaultIconMinScale;
    // The ground items of the frame being drawn, kept for its storage.
    std::vector<MinimapGroundItem> m_groundItems;
    std::array<std::shared_ptr<Sprite>, MinimapDot::Kinds> m_dotSprites;
    std::array<MinimapDotStyle, MinimapDot::Kinds> m_dotStyles{};
    std::shared_ptr<const Font> m_labelFont;
    std::vector<std::shared_ptr<IndexedSprite>> m_mapScenes;
    std::shared_ptr<Sprite> m_compass;
    std::shared_ptr<Sprite> m_hintArrow;
    std::vector<std::shared_ptr<Sprite>> m_markers;  // 0 the flag, 1 the hint marker
    std::vector<std::shared_ptr<Sprite>> m_dotBases;  // 2 every dot's base
};

}  // namespace mrth::tarnwick
