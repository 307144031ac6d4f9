// One frame of the world-select screen: header, legend, sort headers, the
// default world, Cancel, the paging arrows, the cells and the tooltip.
#include <array>
#include <string>
#include <string_view>

#include "tarnwick/morvith3/login/WorldEntry.h"
#include "tarnwick/morvith3/login/WorldList.h"
#include "tarnwick/morvith3/login/WorldSelectScreen.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "tarnwick/morvith3/pix/PixToolkit.h"
#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::tarnwick {
namespace {

// Colours are 0xRRGGBB, so black is 0; that is why the text calls need a separate value, -1, to
// ask for no shadow at all.
constexpr std::uint32_t Black = 0x000000;
constexpr std::uint32_t TextWhite = 0xFFFFFF;
constexpr std::uint32_t Red = 0xFF0000;
constexpr std::uint32_t TooltipFill = 0xFFFFA0;
constexpr std::int32_t BlackShadow = 0;
constexpr std::int32_t NoShadow = -1;
constexpr std::int32_t HoverAlpha = 128;
// Vertical distance in pixels between the pointer and the near edge of the tooltip, used both
// below and above it.
constexpr std::int32_t TooltipGap = 25;

// Indexed by the column number in drawHeader, so the order must match WorldList's sort columns and
// there must be at least ColumnCount labels.
constexpr std::string_view ColumnLabels[] = {"World", "Players", "Location", "Type"};

// Gives null for an index outside the array as well as for an empty slot. Callers test the result
// and skip the picture, so a missing image costs only itself and the text beside it is still
// drawn.
const IndexedSprite* ImageAt(const IndexedSpriteArray& images, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= images.size()) return nullptr;
    return images[static_cast<std::size_t>(index)].get();
}

}  // namespace

// Paints back to front, and the order matters: the layout is computed before the arrows and cells
// that read it, and drawCells finds the hovered world that drawTooltip then needs. With no cell
// backgrounds loaded, the frame ends after the black area and the header.
void WorldSelectScreen::draw(PixToolkit& toolkit, const WorldSelectFonts& fonts,
                             const WorldSelectScreenFrame& frame) {
    // The loader is called again on each frame until the image set reports itself complete, so
    // images that arrive late appear without reopening the screen.
    if (m_loader && !m_images.complete()) m_loader(m_images);
    const std::int32_t left = frame.view.titleLeft;
    toolkit.FillRect(left, HeaderHeight, TitleWidth, GridHeight, Black);
    // The two gradients meet at left + 125 and together cover 765 pixels; the narrow one lies
    // behind the "Select a world" title.
    toolkit.FillGradient(left, 0, 125, HeaderHeight, 0xBD9839, 0x8B6608);
    toolkit.FillGradient(left + 125, 0, 640, HeaderHeight, 0x4F4F4F, 0x292929);
    drawHeader(toolkit, fonts, frame);

    // Cleared before the early return below, so a frame that draws no cells cannot leave an
    // earlier frame's world marked as hovered.
    m_hoverIndex = -1;
    if (m_images.backgrounds.empty()) return;
    // Recomputed on each frame that gets this far, because the number of worlds decides the rows,
    // columns, gaps and last page used below.
    m_layout = WorldSelectLayout::forWorlds(m_list.worldCount());
    m_layoutValid = true;
    const std::int32_t middle = frame.view.height / 2;
    // Shown only when there is an earlier page. The arrow's own width is subtracted so that its
    // right edge stays two gaps away from the grid, whatever the size of the image.
    if (m_page > 0 && m_images.leftArrow) {
        const IndexedSprite& arrow = *m_images.leftArrow;
        toolkit.DrawIndexedSprite(arrow, left + m_layout.gridLeft - 2 * m_layout.hGap - arrow.m_width,
                                  middle - arrow.m_height / 2);
    }
    if (m_page < m_layout.lastPage && m_images.rightArrow) {
        const IndexedSprite& arrow = *m_images.rightArrow;
        toolkit.DrawIndexedSprite(arrow, left + m_layout.gridRight + 2 * m_layout.hGap,
                                  middle - arrow.m_height / 2);
    }
    drawCells(toolkit, fonts, frame);
    // Drawn last so that the box lies over the cells, and only if drawCells has just found a
    // selectable world under the pointer.
    if (m_hoverIndex >= 0) drawTooltip(toolkit, fonts.plain11, frame);
}

void WorldSelectScreen::drawHeader(PixToolkit& toolkit, const WorldSelectFonts& fonts,
                                   const WorldSelectScreenFrame& frame) const {
    const std::int32_t left = frame.view.titleLeft;
    fonts.bold12.drawCentered("Select a world", left + 62, 15, Black, NoShadow, toolkit);

    // Star 1 marks members' worlds and star 0 free ones.
    if (const IndexedSprite* members = ImageAt(m_images.stars, 1))
        toolkit.DrawIndexedSprite(*members, left + 140, 1);
    fonts.plain11.drawLeft("Members only world", left + 152, 10, TextWhite, BlackShadow, toolkit);
    if (const IndexedSprite* free = ImageAt(m_images.stars, 0))
        toolkit.DrawIndexedSprite(*free, left + 140, 12);
    fonts.plain11.drawLeft("Free world", left + 152, 21, TextWhite, BlackShadow, toolkit);

    // Only the first sort key is marked in the header; later keys merely break ties.
    const std::int32_t sortColumn = m_list.sortColumns()[0];
    const std::int32_t sortAscending = m_list.sortAscending()[0];
    for (std::int32_t column = 0; column < WorldList::ColumnCount; ++column) {
        const std::int32_t x = left + 280 + 110 * column;
        const bool sorted = column == sortColumn;
        // Images 0 and 1 are the plain down and up arrows, 2 and 3 their active forms. Sorted
        // ascending by column 1, that column shows 0 and 3 while the others show 0 and 1.
        if (const IndexedSprite* down = ImageAt(m_images.sortArrows,
                                                sorted && sortAscending == 0 ? 2 : 0))
            toolkit.DrawIndexedSprite(*down, x, 4);
        if (const IndexedSprite* up = ImageAt(m_images.sortArrows,
                                              sorted && sortAscending == 1 ? 3 : 1))
            toolkit.DrawIndexedSprite(*up, x + 15, 4);
        fonts.bold12.drawLeft(ColumnLabels[column], x + 32, 17, TextWhite, BlackShadow, toolkit);
    }

    // World ids start at 1, so zero and negative values both mean that no default is set.
    if (frame.defaultWorldId < 1) {
        fonts.plain11.drawLeft("No default world currently set", left + 280, 525, TextWhite,
                               BlackShadow, toolkit);
    } else {
        // The line and the number side by side in one buffer, without a
        // heap string every frame.
        constexpr std::string_view Prefix = "Current default world is ";
        // Room for the 25 characters of the prefix plus a whole NumberBuffer. World 302 gives a
        // view of 28 characters; the explicit length means no terminator is needed.
        std::array<char, Prefix.size() + sizeof(NumberBuffer)> line{};
        Prefix.copy(line.data(), Prefix.size());
        NumberBuffer digits{};
        const std::string_view number = numberText(frame.defaultWorldId, digits);
        number.copy(line.data() + Prefix.size(), number.size());
        fonts.plain11.drawLeft(std::string_view(line.data(), Prefix.size() + number.size()),
                               left + 280, 525, TextWhite, BlackShadow, toolkit);
    }

    // The box is 50 wide from left + 708, so the label's centre is at left + 733.
    toolkit.FillRect(left + 708, 4, 50, 16, Black);
    fonts.plain11.drawCentered("Cancel", left + 733, 16, TextWhite, BlackShadow, toolkit);
}

// Worlds fill the grid column by column, and a page moves it by one column, not by a screenful.
// With 20 rows, 4 columns and page 2, the loop starts at world 40 and stops at world 120, where
// 120 / 20 - 2 reaches 4.
void WorldSelectScreen::drawCells(PixToolkit& toolkit, const WorldSelectFonts& fonts,
                                  const WorldSelectScreenFrame& frame) {
    const std::int32_t count = m_list.worldCount();
    const auto backgrounds = static_cast<std::int32_t>(m_images.backgrounds.size());
    const WorldSelectPoint pointer = frame.pointer;
    // One buffer serves both numbers of a cell, so each text has to be drawn before the next one
    // is formatted.
    NumberBuffer digits{};
    for (std::int32_t i = m_page * m_layout.rows; i < count; ++i) {
        if (i / m_layout.rows - m_page >= m_layout.columns) break;
        const WorldEntry* world = m_list.entry(i);
        if (world == nullptr) break;
        const WorldSelectPoint cell = cellCorner(i, frame.view.titleLeft);
        // The right and bottom edges are exclusive, so a pointer on the border of two touching
        // cells belongs to one of them. A world that cannot be selected never counts as hovered
        // and so gets neither the fade nor a tooltip.
        const bool hovered = isSelectable(world->playerCount) && pointer.x >= cell.x &&
                             pointer.x < cell.x + WorldSelectLayout::CellWidth &&
                             pointer.y >= cell.y &&
                             pointer.y < cell.y + WorldSelectLayout::CellHeight;
        const std::int32_t background = backgroundIndex(*world, backgrounds);
        // A negative index means no background for this world; its flag and numbers are still
        // drawn.
        if (background >= 0) {
            const Sprite& sprite = *m_images.backgrounds[static_cast<std::size_t>(background)];
            if (hovered)
                toolkit.DrawSpriteAlpha(sprite, cell.x, cell.y, HoverAlpha);
            else
                toolkit.DrawSprite(sprite, cell.x, cell.y);
        }
        if (hovered) m_hoverIndex = i;
        // The members' flags follow the eight free ones in the same order: location 3 uses image 3
        // on a free world and 11 on a members' world.
        if (const IndexedSprite* flag =
                ImageAt(m_images.flags, world->location + (world->isMembers() ? 8 : 0)))
            toolkit.DrawIndexedSprite(*flag, cell.x + 29, cell.y);

        const std::int32_t baseline = cell.y + WorldSelectLayout::CellHeight / 2 + 5;
        fonts.bold12.drawCentered(numberText(world->id, digits), cell.x + 15, baseline,
                                  world->isHazard() ? Red : Black, NoShadow, toolkit);
        fonts.plain11.drawCentered(populationText(world->playerCount, digits), cell.x + 60,
                                   baseline, TextWhite, NoShadow, toolkit);
    }
}

void WorldSelectScreen::drawTooltip(PixToolkit& toolkit, const Font& font,
                                    const WorldSelectScreenFrame& frame) const {
    const WorldEntry* world = m_list.entry(m_hoverIndex);
    if (world == nullptr) return;
    const std::string& text = world->activity;
    // Three pixels of margin on either side of the text.
    const std::int32_t width = font.stringWidth(text) + 6;
    const std::int32_t height = font.base() + 8;
    const std::int32_t x = frame.pointer.x - width / 2;
    std::int32_t y = frame.pointer.y + TooltipGap;
    // A box that would pass the bottom limit flips above the pointer. With a font base of 12 the
    // height is 20, so at pointer y 400 the box starts at 425, or at 355 when flipped, which keeps
    // the same gap of 25.
    if (y + height > GridHeight) y = frame.pointer.y - TooltipGap - height;
    toolkit.FillRect(x, y, width, height, TooltipFill);
    toolkit.DrawRect(x, y, width, height, Black);
    font.drawCentered(text, frame.pointer.x, y + font.base() + 4, Black, NoShadow, toolkit);
}

}  // namespace mrth::tarnwick
