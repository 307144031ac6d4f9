#pragma once
// The world-select screen that takes the title box's place while open: a
// grid of world cells (number, flag, population) running down the
// columns, four sort headers, paging arrows, the hovered world's activity
// as a tooltip, the default world and a Cancel button. The title opens it
// once the world list has loaded, hands it its ticks while it is open and
// draws it in place of the title.
//
// Logic thread only. The list and the host outlive the screen.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "tarnwick/morvith3/login/WorldSelectImages.h"
#include "tarnwick/morvith3/login/WorldSelectView.h"

namespace mrth::tarnwick {

class Font;
class PixToolkit;
class WorldEntry;
class WorldList;
class WorldSelectHost;

// The grid for a world count, in title-area pixels.
struct WorldSelectLayout {
    static constexpr std::int32_t CellWidth = 88;
    static constexpr std::int32_t CellHeight = 19;
    static constexpr std::int32_t MaxColumns = 7;
    static constexpr std::int32_t MaxRows = 24;

    std::int32_t columns = 1;
    std::int32_t rows = 1;
    std::int32_t hGap = 0;
    std::int32_t vGap = 0;
    std::int32_t gridLeft = 0;
    std::int32_t gridRight = 0;
    std::int32_t gridTop = 0;
    std::int32_t lastPage = 0;

    // Fewest columns, then rows, that hold n worlds, never below one of
    // each: an empty list gets one empty cell's room and no paging.
    [[nodiscard]] static WorldSelectLayout forWorlds(std::int32_t n);
};

struct WorldSelectPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Where the screen sits: the title area's left edge and the canvas size
// divided by the zoom.
struct WorldSelectArea {
    std::int32_t titleLeft = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// One title tick's input.
struct WorldSelectScreenInput {
    std::optional<WorldSelectPoint> click;
    bool escape = false;
    bool leftKey = false;
    bool rightKey = false;
    WorldSelectArea view;
};

struct WorldSelectTickResult {
    bool selected = false;
    // The selected world is the DefaultWorldId one: the title ticks its
    // "Set as default world?" box.
    bool isDefaultWorld = false;
};

struct WorldSelectFonts {
    const Font& bold12;
    const Font& plain11;
};

struct WorldSelectScreenFrame {
    // The pending click's position, else the last pointer position.
    WorldSelectPoint pointer;
    WorldSelectArea view;
    std::int32_t defaultWorldId = 0;
};

class WorldSelectScreen {
public:
    // Fills the images the screen does not hold yet; called each frame
    // until all are there.
    using ImageLoader = std::function<void(WorldSelectImages&)>;

    static constexpr std::int32_t TitleWidth = 765;
    static constexpr std::int32_t HeaderHeight = 23;
    static constexpr std::int32_t GridHeight = 480;
    // Population shown as "FULL" from here on.
    static constexpr std::int32_t FullPopulation = 1981;

    WorldSelectScreen(WorldList& list, WorldSelectHost& host, ImageLoader loader);

    bool isOpen() const { return m_open; }
    // From the first page; the layout is computed again at the next frame.
    void open();
    void close() { m_open = false; }

    // One title tick while open; nothing when closed.
    WorldSelectTickResult tick(const WorldSelectScreenInput& input);
    // One frame in place of the title; loads the images it lacks first.
    void draw(PixToolkit& toolkit, const WorldSelectFonts& fonts, const WorldSelectScreenFrame& frame);
    void releaseImages() { m_images = {}; }

    std::int32_t page() const { return m_page; }
    std::int32_t lastPage() const { return m_layout.lastPage; }
    std::int32_t hoverIndex() const { return m_hoverIndex; }
    bool layoutValid() const { return m_layoutValid; }
    const WorldSelectLayout& layout() const { return m_layout; }
    const WorldSelectImages& images() const { return m_images; }

    // The list index of the visible cell holding (x, y), else -1.
    [[nodiscard]] std::int32_t cellAt(std::int32_t x, std::int32_t y,
                                      std::int32_t titleLeft) const;
    // Room for any int32 in decimal.
    using NumberBuffer = std::array<char, 12>;
    // The decimal digits, written into digits.
    [[nodiscard]] static std::string_view numberText(std::int32_t value, NumberBuffer& digits);
    // "OFF", "FULL" or the number (written into digits).
    [[nodiscard]] static std::string_view populationText(std::int32_t playerCount,
                                                         NumberBuffer& digits);
    // Only worlds showing a number can be picked.
    [[nodiscard]] static bool isSelectable(std::int32_t playerCount);
    // The "sl_back" image for a world among count images, or -1 when even
    // the members-only index is missing.
    [[nodiscard]] static std::int32_t backgroundIndex(const WorldEntry& world,
                                                      std::int32_t count);

private:
    bool clickPageTurn(const WorldSelectPoint& click, const WorldSelectArea& view);
    void drawHeader(PixToolkit& toolkit, const WorldSelectFonts& fonts,
                    const WorldSelectScreenFrame& frame) const;
    void drawCells(PixToolkit& toolkit, const WorldSelectFonts& fonts,
                   const WorldSelectScreenFrame& frame);
    void drawTooltip(PixToolkit& toolkit, const Font& font, const WorldSelectScreenFrame& frame) const;
    // Cell corner of list index i on the current page, in canvas pixels.
    WorldSelectPoint cellCorner(std::int32_t i, std::int32_t titleLeft) const;

    WorldList& m_list;
    WorldSelectHost& m_host;
    ImageLoader m_loader;
    WorldSelectImages m_images;
    WorldSelectLayout m_layout;
    bool m_layoutValid = false;
    bool m_open = false;
    std::int32_t m_page = 0;
    std::int32_t m_hoverIndex = -1;
};

// The screen as the title drives it: the title's tick and frame in the
// screen's terms; the default world comes from the host.
class TitleWorldSelect final : public WorldSelectView {
public:
    TitleWorldSelect(WorldList& list, WorldSelectHost& host, WorldSelectScreen::ImageLoader loader);

    bool isOpen() const override { return m_screen.isOpen(); }
    void open() override { m_screen.open(); }
    void close() override { m_screen.close(); }
    // Selecting a world sets the title's world flags through the host.
    void tick(const WorldSelectInput& input) override;
    void draw(const WorldSelectFrame& frame) override;
    void releaseImages() override { m_screen.releaseImages(); }

    WorldSelectScreen& screen() { return m_screen; }

private:
    WorldSelectHost& m_host;
    WorldSelectScreen m_screen;
};

}  // namespace mrth::tarnwick
