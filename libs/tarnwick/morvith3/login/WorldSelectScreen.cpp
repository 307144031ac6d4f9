// The world-select screen's layout, input and hit test; its drawing is in
// WorldSelectScreen_Draw.cpp.
#include "tarnwick/morvith3/login/WorldSelectScreen.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "tarnwick/morvith3/login/WorldEntry.h"
#include "tarnwick/morvith3/login/WorldList.h"
#include "tarnwick/morvith3/login/WorldSelectHost.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t MaxGap = 5;
// The sort headers: one pair of arrows and a label per column, 110 apart.
constexpr std::int32_t SortHeaderLeft = 280;
constexpr std::int32_t SortHeaderStep = 110;
constexpr std::int32_t SortHeaderTop = 4;
constexpr std::int32_t SortHeaderBottom = 18;
constexpr std::int32_t CancelLeft = 708;
constexpr std::int32_t CancelRight = 758;
constexpr std::int32_t CancelTop = 4;
constexpr std::int32_t CancelBottom = 20;
// How far above or below the middle a page-turn click may land.
constexpr std::int32_t PageTurnReach = 100;

bool Within(std::int32_t value, std::int32_t low, std::int32_t high) {
    return value >= low && value <= high;
}

}  // namespace

// Starts from the full 7 by 24 grid and drops one column and up to two rows per pass while the
// worlds still fit. For 100 worlds the passes give 6 by 22, then 5 by 20, where neither count can
// drop further. More than 168 worlds keep the full grid and need paging.
WorldSelectLayout WorldSelectLayout::forWorlds(std::int32_t n) {
    n = std::max(n, 0);
    WorldSelectLayout layout;
    std::int32_t& columns = layout.columns;
    std::int32_t& rows = layout.rows;
    columns = MaxColumns;
    rows = MaxRows;
    // Each count stays at least 1: with no worlds the room for one cell
    // would otherwise shrink forever.
    bool changed = true;
    while (changed) {
        changed = false;
        if (columns > 1 && rows * (columns - 1) >= n) {
            --columns;
            changed = true;
        }
        for (int step = 0; step < 2; ++step) {
            if (rows > 1 && columns * (rows - 1) >= n) {
                --rows;
                changed = true;
            }
        }
    }
    const std::int32_t width = WorldSelectScreen::TitleWidth;
    const std::int32_t height = WorldSelectScreen::GridHeight;
    // Dividing by one more than the column count leaves a share for both margins. Five columns
    // could have 54 pixels each and are held to 5; 24 rows leave 24 pixels for 25 shares, so their
    // gap is 0.
    layout.hGap = std::min(MaxGap, (width - CellWidth * columns) / (columns + 1));
    layout.vGap = std::min(MaxGap, (height - CellHeight * rows) / (rows + 1));
    layout.gridLeft = (width - CellWidth * columns - (columns - 1) * layout.hGap) / 2;
    layout.gridRight = layout.gridLeft + columns * (CellWidth + layout.hGap) - layout.hGap;
    layout.gridTop = (height - CellHeight * rows - (rows - 1) * layout.vGap) / 2;
    // A page step moves by one column, not by a whole grid: 200 worlds in rows of 24 fill 9
    // columns, 7 are visible, so the last page is 2.
    layout.lastPage = std::max(0, (n + rows - 1) / rows - columns);
    return layout;
}

WorldSelectScreen::WorldSelectScreen(WorldList& list, WorldSelectHost& host, ImageLoader loader)
    : m_list(list), m_host(host), m_loader(std::move(loader)) {}

// Forgets the old layout and hover, so until a new layout is made no cell can be hit and, with
// lastPage back at 0, the right key does nothing.
void WorldSelectScreen::open() {
    m_open = true;
    m_page = 0;
    m_layout = WorldSelectLayout{};
    m_layoutValid = false;
    m_hoverIndex = -1;
}

WorldSelectTickResult WorldSelectScreen::tick(const WorldSelectScreenInput& input) {
    WorldSelectTickResult result;
    if (!m_open) return result;
    // A cancelled screen takes nothing more of this tick's input.
    if (input.escape) {
        close();
        return result;
    }
    // Keys turn the page before the click is looked at, so the click is tested against the new
    // page. Without its arrow image a direction cannot be paged, by key or by click.
    if (input.leftKey && m_page > 0 && m_images.leftArrow) --m_page;
    if (input.rightKey && m_page < m_layout.lastPage && m_images.rightArrow) ++m_page;
    if (!input.click) return result;

    const WorldSelectPoint click = *input.click;
    const std::int32_t left = input.view.titleLeft;
    // Cancel shares this height, so a click that hits no header goes on to the tests below.
    if (Within(click.y, SortHeaderTop, SortHeaderBottom)) {
        for (std::int32_t column = 0; column < WorldList::ColumnCount; ++column) {
            const std::int32_t x = left + SortHeaderLeft + SortHeaderStep * column;
            std::int32_t ascending = -1;
            // The first 15 pixels sort descending, the next 66 ascending. Column 1 starts at 390
            // from the title's left edge: 390 to 404 descending, 405 to 470 ascending.
            if (Within(click.x, x, x + 14)) ascending = 0;
            if (Within(click.x, x + 15, x + 80)) ascending = 1;
            if (ascending < 0) continue;
            m_list.setPrimarySortColumn(column, ascending);
            // The cell under the pointer now shows another world: it was
            // not the one hovered at the last frame.
            m_hoverIndex = -1;
            return result;
        }
    }
    if (Within(click.x, left + CancelLeft, left + CancelRight) &&
        Within(click.y, CancelTop, CancelBottom)) {
        close();
        return result;
    }
    // The clicked cell must still show the hovered world. If a key has just turned the page with
    // 24 rows, the index under the pointer has moved by 24 and nothing is selected.
    if (m_hoverIndex >= 0 && cellAt(click.x, click.y, left) == m_hoverIndex) {
        if (const WorldEntry* world = m_list.entry(m_hoverIndex)) {
            world->select(m_host);
            close();
            result.selected = true;
            result.isDefaultWorld = world->id == m_host.defaultWorldId();
            return result;
        }
    }
    // Without a valid layout the click zones beside the grid would be worked out from zeros.
    if (m_layoutValid) clickPageTurn(click, input.view);
    return result;
}

// Returns true only when the page changed. A click in the left zone ends there even on the first
// page.
bool WorldSelectScreen::clickPageTurn(const WorldSelectPoint& click,
                                      const WorldSelectArea& view) {
    const std::int32_t middle = view.height / 2;
    if (!Within(click.y, middle - PageTurnReach, middle + PageTurnReach)) return false;
    const std::int32_t left = view.titleLeft;
    if (Within(click.x, 0, left + m_layout.gridLeft - 2 * m_layout.hGap)) {
        if (m_page <= 0 || !m_images.leftArrow) return false;
        --m_page;
        return true;
    }
    // Mirrors the left zone about the canvas middle. With 7 columns, a width of 765 and titleLeft
    // 0, the zones are 0 to 49 and 716 to 765.
    if (Within(click.x, 2 * m_layout.hGap + view.width - m_layout.gridLeft - left, view.width)) {
        if (m_page >= m_layout.lastPage || !m_images.rightArrow) return false;
        ++m_page;
        return true;
    }
    return false;
}

// List order runs down a column first. With 24 rows on page 1, index 50 is in list column 2, so
// visible column 1, row 2. Rows is at least 1, so the division is defined; an index before the
// page gives a negative column.
WorldSelectPoint WorldSelectScreen::cellCorner(std::int32_t i, std::int32_t titleLeft) const {
    const std::int32_t column = i / m_layout.rows - m_page;
    const std::int32_t row = i % m_layout.rows;
    return {titleLeft + m_layout.gridLeft +
                column * (WorldSelectLayout::CellWidth + m_layout.hGap),
            HeaderHeight + m_layout.gridTop + row * (WorldSelectLayout::CellHeight + m_layout.vGap)};
}

std::int32_t WorldSelectScreen::cellAt(std::int32_t x, std::int32_t y,
                                       std::int32_t titleLeft) const {
    if (!m_layoutValid) return -1;
    const std::int32_t count = m_list.worldCount();
    // Starts at the first world of the page and stops after the last visible column. Right and
    // bottom edges are excluded, so a point in a gap belongs to no cell.
    for (std::int32_t i = m_page * m_layout.rows; i < count; ++i) {
        if (i / m_layout.rows - m_page >= m_layout.columns) break;
        const WorldSelectPoint corner = cellCorner(i, titleLeft);
        if (x >= corner.x && x < corner.x + WorldSelectLayout::CellWidth && y >= corner.y &&
            y < corner.y + WorldSelectLayout::CellHeight)
            return i;
    }
    return -1;
}

std::string_view WorldSelectScreen::numberText(std::int32_t value, NumberBuffer& digits) {
    // to_chars writes no terminating zero, so the length comes from end. The view points into
    // digits and is valid only as long as that buffer is alive and unchanged.
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc{}) return {};
    return {digits.data(), static_cast<std::size_t>(end - digits.data())};
}

// 1980 still shows as a number, 1981 as "FULL". The two words are literals and leave digits
// untouched.
std::string_view WorldSelectScreen::populationText(std::int32_t playerCount,
                                                   NumberBuffer& digits) {
    if (playerCount == WorldEntry::Offline) return "OFF";
    if (playerCount >= FullPopulation) return "FULL";
    return numberText(playerCount, digits);
}

bool WorldSelectScreen::isSelectable(std::int32_t playerCount) {
    return playerCount != WorldEntry::Offline && playerCount < FullPopulation;
}

// Images come in pairs, the members one second. The first matching flag wins, so a beta world that
// is also PvP uses the beta pair, and a members beta world gets 6 + 1 = 7.
std::int32_t WorldSelectScreen::backgroundIndex(const WorldEntry& world, std::int32_t count) {
    std::int32_t base = 0;
    if (world.isBeta())
        base = 6;
    else if (world.isHazard())
        base = 4;
    else if (world.isSeasonal())
        base = 8;
    else if (world.isPvp())
        base = 2;
    else if (world.isSpeedrunning())
        base = 10;
    else if (world.flagBit27())
        base = 12;
    const std::int32_t members = world.isMembers() ? 1 : 0;
    // With too few images the plain pair stands in: index 7 among 2 images becomes 1.
    if (base + members < count) return base + members;
    return members < count ? members : -1;
}

TitleWorldSelect::TitleWorldSelect(WorldList& list, WorldSelectHost& host,
                                   WorldSelectScreen::ImageLoader loader)
    : m_host(host), m_screen(list, host, std::move(loader)) {}

// The screen's result can be dropped because a selection has already reached the host inside the
// call.
void TitleWorldSelect::tick(const WorldSelectInput& input) {
    WorldSelectScreenInput screenInput;
    if (input.click) screenInput.click = WorldSelectPoint{input.click->x, input.click->y};
    screenInput.escape = input.escape;
    screenInput.leftKey = input.left;
    screenInput.rightKey = input.right;
    screenInput.view = {input.titleLeft, input.width, input.height};
    (void)m_screen.tick(screenInput);
}

void TitleWorldSelect::draw(const WorldSelectFrame& frame) {
    // The fonts are passed on as references, which cannot be null, so a frame lacking the toolkit
    // or either font is skipped whole.
    if (frame.toolkit == nullptr || frame.bold12 == nullptr || frame.plain11 == nullptr) return;
    const WorldSelectFonts fonts{*frame.bold12, *frame.plain11};
    m_screen.draw(*frame.toolkit, fonts,
                  {{frame.pointerX, frame.pointerY},
                   {frame.titleLeft, frame.width, frame.height},
                   m_host.defaultWorldId()});
}

}  // namespace mrth::tarnwick
