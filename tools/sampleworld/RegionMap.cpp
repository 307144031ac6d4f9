/*
 * Turns the text drawing of a region into tiles, mark placements and house rectangles, or into one
 * error message that gives the line and column. ParseRegionMap clears the map and runs a Parser
 * over the text: the legend fills a table from character to tile, and each map row is looked up in
 * it and written, north to south. Once the rows are complete, the marks are placed and then the
 * houses are found, both from the finished tiles. The first failure ends the parse, so the map is
 * whole only when true comes back.
 */
#include "sampleworld/RegionMap.h"

#include <array>
#include <map>
#include <optional>
#include <sstream>

namespace mrth::test {
namespace {

constexpr std::pair<std::string_view, RegionFloor> FloorNames[] = {
    {"grass", RegionFloor::Grass}, {"path", RegionFloor::Path},
    {"sand", RegionFloor::Sand},   {"water", RegionFloor::Water},
    {"floor", RegionFloor::HouseFloor},
};

// None has no word here; a tile gets it when its legend line names a floor alone.
constexpr std::pair<std::string_view, RegionMark> MarkNames[] = {
    {"tree", RegionMark::Tree},         {"pine", RegionMark::Pine},   {"rock", RegionMark::Rock},
    {"wall", RegionMark::Wall},         {"door", RegionMark::Door},   {"fence", RegionMark::Fence},
    {"well", RegionMark::Well},         {"villager", RegionMark::Villager},
    {"coins", RegionMark::Coins},       {"bread", RegionMark::Bread}, {"log", RegionMark::Log},
    {"start", RegionMark::Start},
};

template <class T, std::size_t N>
std::optional<T> Named(const std::pair<std::string_view, T> (&names)[N], std::string_view word) {
    for (const auto& [name, value] : names) {
        if (name == word) return value;
    }
    return std::nullopt;
}

// Where each tile's character stands in the text.
struct Source {
    std::int32_t line = 0;
    std::int32_t column = 0;
};

// Good for one text: the legend and the row count are never reset. The name is held as a view and
// the map by reference, so both must outlive the parser.
class Parser {
public:
    Parser(std::string_view name, RegionMap& map) : m_name(name), m_map(map) {}

    bool parse(std::string_view text);
    const std::string& error() const { return m_error; }

private:
    bool fail(std::int32_t line, std::int32_t column, const std::string& what) {
        std::ostringstream out;
        out << m_name << ':' << line << ':' << column << ": " << what;
        m_error = out.str();
        return false;
    }
    // Only for checks made after the rows are read, since mapLine fills the sources. The index
    // matches RegionMap::at: tile (2, 5) is entry 2 * 104 + 5 = 213.
    bool failAt(std::int32_t x, std::int32_t y, const std::string& what) {
        const Source& source = m_sources[static_cast<std::size_t>(x * RegionMap::Side + y)];
        return fail(source.line, source.column, what);
    }
    bool legendLine(std::string_view line, std::int32_t number);
    bool mapLine(std::string_view line, std::int32_t number);
    bool placeMarks();
    bool findHouses();
    // Bread on a house floor counts as part of the house, since the floor decides. Tiles beyond
    // the map answer false, so findHouses can step over the edge without a check of its own.
    bool isHouseTile(std::int32_t x, std::int32_t y) const {
        if (!RegionMap::inside(x, y)) return false;
        const RegionTile& tile = m_map.at(x, y);
        return tile.mark == RegionMark::Wall || tile.mark == RegionMark::Door ||
               tile.floor == RegionFloor::HouseFloor;
    }

    std::string_view m_name;
    RegionMap& m_map;
    std::string m_error;
    std::map<char, RegionTile> m_legend;
    std::vector<Source> m_sources = std::vector<Source>(RegionMap::Side * RegionMap::Side);
    std::int32_t m_rows = 0;
};

// Splits at spaces alone; a run of them gives no empty words. The words are views into the line's
// text.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(' ', at);
        if (start == std::string_view::npos) break;
        const std::size_t end = line.find(' ', start);
        words.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
        at = end == std::string_view::npos ? line.size() : end;
    }
    return words;
}

// The line must not be empty, which parse ensures by skipping blank ones. The kind is read from
// the second character on, so the space after the symbol may be left out.
bool Parser::legendLine(std::string_view line, std::int32_t number) {
    const char symbol = line[0];
    if (symbol == ' ') return fail(number, 1, "a legend line starts with its character");
    if (m_legend.contains(symbol)) {
        return fail(number, 1, std::string("'") + symbol + "' is in the legend twice");
    }
    const std::vector<std::string_view> words = Words(line.substr(1));
    // Counted from 1: in 'T tree on grass' the kind is at index 2, so column 3. With nothing after
    // the symbol the value means nothing, and the check below returns before it is used.
    const std::int32_t kindColumn = static_cast<std::int32_t>(line.find_first_not_of(' ', 1)) + 1;
    if (words.empty()) return fail(number, 2, "the legend names no kind");
    RegionTile tile;
    if (const auto floor = Named(FloorNames, words[0])) {
        if (words.size() != 1) return fail(number, kindColumn, "a floor stands alone");
        tile.floor = *floor;
    } else if (const auto mark = Named(MarkNames, words[0])) {
        if (words.size() != 3 || words[1] != "on") {
            return fail(number, kindColumn,
                        "a mark names its floor: '" + std::string(words[0]) + " on <floor>'");
        }
        const auto floor = Named(FloorNames, words[2]);
        if (!floor) {
            return fail(number, kindColumn,
                        "'" + std::string(words[2]) + "' is not a floor");
        }
        tile.mark = *mark;
        tile.floor = *floor;
    } else {
        return fail(number, kindColumn, "'" + std::string(words[0]) + "' is no kind of tile");
    }
    m_legend[symbol] = tile;
    return true;
}

bool Parser::mapLine(std::string_view line, std::int32_t number) {
    if (m_rows == RegionMap::Side) {
        return fail(number, 1, "the map has more than " + std::to_string(RegionMap::Side) + " rows");
    }
    // The text runs north to south while y grows northwards: the first row gets y 103, the last y
    // 0.
    const std::int32_t y = RegionMap::Side - 1 - m_rows;
    for (std::int32_t x = 0; x < RegionMap::Side; ++x) {
        // Checked inside the loop so that a short row is reported at its first missing column.
        if (static_cast<std::size_t>(x) >= line.size()) {
            return fail(number, x + 1,
                        "a map row has " + std::to_string(RegionMap::Side) + " characters");
        }
        const auto found = m_legend.find(line[static_cast<std::size_t>(x)]);
        if (found == m_legend.end()) {
            return fail(number, x + 1,
                        std::string("'") + line[static_cast<std::size_t>(x)] +
                            "' is not in the legend");
        }
        m_map.at(x, y) = found->second;
        m_sources[static_cast<std::size_t>(x * RegionMap::Side + y)] = {number, x + 1};
    }
    if (line.size() > static_cast<std::size_t>(RegionMap::Side)) {
        return fail(number, RegionMap::Side + 1,
                    "a map row has " + std::to_string(RegionMap::Side) + " characters");
    }
    ++m_rows;
    return true;
}

// Scans x and then y upwards, so the first unclaimed tile of a mark is its south-west corner. A
// well met at (10, 20) also claims (10, 21), (11, 20) and (11, 21), which the scan then passes
// over.
bool Parser::placeMarks() {
    std::vector<bool> claimed(m_map.tiles.size());
    std::int32_t starts = 0;
    for (std::int32_t x = 0; x < RegionMap::Side; ++x) {
        for (std::int32_t y = 0; y < RegionMap::Side; ++y) {
            const RegionMark mark = m_map.at(x, y).mark;
            if (mark == RegionMark::None || claimed[static_cast<std::size_t>(x * RegionMap::Side + y)])
                continue;
            const std::int32_t sizeX = MarkSizeX(mark);
            const std::int32_t sizeY = MarkSizeY(mark);
            for (std::int32_t dx = 0; dx < sizeX; ++dx) {
                for (std::int32_t dy = 0; dy < sizeY; ++dy) {
                    const std::int32_t tx = x + dx;
                    const std::int32_t ty = y + dy;
                    // The inside test comes first because at checks no bounds. The claimed test
                    // keeps wells from sharing tiles: one drawn three wide from x 10 claims 10 and
                    // 11, then fails at 12, where x 13 holds no well.
                    if (!RegionMap::inside(tx, ty) || m_map.at(tx, ty).mark != mark ||
                        claimed[static_cast<std::size_t>(tx * RegionMap::Side + ty)]) {
                        return failAt(x, y,
                                      "this mark takes " + std::to_string(sizeX) + " x " +
                                          std::to_string(sizeY) + " tiles");
                    }
                    claimed[static_cast<std::size_t>(tx * RegionMap::Side + ty)] = true;
                }
            }
            if (mark == RegionMark::Start && ++starts > 1)
                return failAt(x, y, "the player starts in two places");
            m_map.placements.push_back({mark, x, y, sizeX, sizeY});
        }
    }
    if (starts == 0) return fail(1, 1, "the map has no start");
    return true;
}

// Each group of joined house tiles must fill its bounding rectangle. A fill from the first unseen
// tile measures the group, then the rectangle is checked tile by tile. Two houses side by side
// join into one group and fail, because their shared walls lie inside the rectangle.
bool Parser::findHouses() {
    std::vector<bool> seen(m_map.tiles.size());
    for (std::int32_t x = 0; x < RegionMap::Side; ++x) {
        for (std::int32_t y = 0; y < RegionMap::Side; ++y) {
            if (!isHouseTile(x, y) || seen[static_cast<std::size_t>(x * RegionMap::Side + y)])
                continue;
            // The house's extent: the tiles joined to this one side by side.
            std::int32_t minX = x, maxX = x, minY = y, maxY = y;
            std::vector<std::pair<std::int32_t, std::int32_t>> open{{x, y}};
            // Marked when listed, not when taken off, so no tile is listed twice.
            seen[static_cast<std::size_t>(x * RegionMap::Side + y)] = true;
            while (!open.empty()) {
                const auto [cx, cy] = open.back();
                open.pop_back();
                minX = std::min(minX, cx);
                maxX = std::max(maxX, cx);
                minY = std::min(minY, cy);
                maxY = std::max(maxY, cy);
                constexpr std::array<std::pair<std::int32_t, std::int32_t>, 4> Steps{
                    {{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};
                for (const auto& [dx, dy] : Steps) {
                    const std::int32_t nx = cx + dx;
                    const std::int32_t ny = cy + dy;
                    if (!isHouseTile(nx, ny) ||
                        seen[static_cast<std::size_t>(nx * RegionMap::Side + ny)])
                        continue;
                    seen[static_cast<std::size_t>(nx * RegionMap::Side + ny)] = true;
                    open.emplace_back(nx, ny);
                }
            }
            const std::string shape = "a house is a rectangle of walls and doors around its floor";
            // A difference under 2 is fewer than three tiles, with no room for floor between two
            // walls. A wall standing alone fails here too.
            if (maxX - minX < 2 || maxY - minY < 2) return failAt(x, y, shape);
            for (std::int32_t hx = minX; hx <= maxX; ++hx) {
                for (std::int32_t hy = minY; hy <= maxY; ++hy) {
                    if (!isHouseTile(hx, hy)) return failAt(x, y, shape);
                    const bool edge = hx == minX || hx == maxX || hy == minY || hy == maxY;
                    const RegionTile& tile = m_map.at(hx, hy);
                    const bool wall =
                        tile.mark == RegionMark::Wall || tile.mark == RegionMark::Door;
                    // Works both ways: a wall or door inside the rectangle fails, and so does a
                    // border tile that is neither.
                    if (edge != wall) return failAt(hx, hy, shape);
                    const bool corner = (hx == minX || hx == maxX) && (hy == minY || hy == maxY);
                    if (corner && tile.mark != RegionMark::Wall)
                        return failAt(hx, hy, "a house's corners are walls");
                }
            }
            // Both ends count, hence the + 1: x 10 to 14 and y 20 to 23 give {10, 20, 5, 4}.
            m_map.houses.push_back({minX, minY, maxX - minX + 1, maxY - minY + 1});
        }
    }
    return true;
}

bool Parser::parse(std::string_view text) {
    enum class Section { Header, Legend, Map };
    Section section = Section::Header;
    std::int32_t number = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        std::string_view line = text.substr(at, end == std::string_view::npos ? end : end - at);
        at = end == std::string_view::npos ? text.size() : end + 1;
        // Skipped lines count too, so that messages give the line's true place in the text.
        ++number;
        // With Windows line ends the carriage return would otherwise count as a 105th character of
        // a row.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Inside the map a blank line or one that starts with # is not skipped here. Outside it #
        // opens a comment, so it can't be a legend character.
        if (section != Section::Map && (line.empty() || line[0] == '#')) continue;
        if (line == "legend" && section == Section::Header) {
            section = Section::Legend;
        } else if (line == "map" && section == Section::Legend) {
            section = Section::Map;
        } else if (section == Section::Legend) {
            if (!legendLine(line, number)) return false;
        } else if (section == Section::Map) {
            // Blank lines may follow the finished map; one between rows goes on to mapLine and
            // fails as too short.
            if (line.empty() && m_rows == RegionMap::Side) continue;
            if (!mapLine(line, number)) return false;
        } else {
            return fail(number, 1, "the text begins with 'legend'");
        }
    }
    if (m_rows != RegionMap::Side) {
        return fail(number + 1, 1,
                    "the map has " + std::to_string(m_rows) + " rows, not " +
                        std::to_string(RegionMap::Side));
    }
    return placeMarks() && findHouses();
}

}  // namespace

// Of several such marks this gives the westernmost, and the southernmost among equals. The pointer
// leads into placements, so it goes stale when that vector grows or the map is reassigned.
const RegionMap::Placement* RegionMap::first(RegionMark mark) const {
    for (const Placement& placement : placements) {
        if (placement.mark == mark) return &placement;
    }
    return nullptr;
}

std::int32_t MarkSizeX(RegionMark mark) {
    return mark == RegionMark::Well ? 2 : 1;
}

std::int32_t MarkSizeY(RegionMark mark) {
    return mark == RegionMark::Well ? 2 : 1;
}

// A mark added to the enum falls to the default and blocks nobody until it is listed here.
bool MarkBlocks(RegionMark mark) {
    switch (mark) {
        case RegionMark::Tree:
        case RegionMark::Pine:
        case RegionMark::Rock:
        case RegionMark::Wall:
        case RegionMark::Fence:
        case RegionMark::Well:
            return true;
        default:
            return false;
    }
}

// The map's old content is dropped even if the parse then fails, and a failure leaves behind what
// was read so far. The error string is written only on failure.
bool ParseRegionMap(std::string_view text, std::string_view name, RegionMap& map,
                    std::string& error) {
    map = {};
    Parser parser(name, map);
    if (parser.parse(text)) return true;
    error = parser.error();
    return false;
}

}  // namespace mrth::test
