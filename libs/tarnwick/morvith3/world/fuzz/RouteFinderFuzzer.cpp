// Any bytes as a list of collision-map changes (walls, objects, decorations,
// floors and raw flags, anywhere, even off the map or over its border) and
// one route: the finder, reused from input to input as in the game, must
// never read outside the map or its window, must refuse a mover that does
// not stand on the map, and must agree with the plain search on the end
// tile, its steps and every tile reached.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "routetest/PlainRouteSearch.h"
#include "routetest/RouteTestMaps.h"
#include "tarnwick/morvith3/world/CollisionMap.h"
#include "tarnwick/morvith3/world/RouteFinder.h"
#include "tarnwick/morvith3/world/RouteStrategy.h"

namespace {

using mrth::tarnwick::CollisionMap;
using mrth::tarnwick::RouteFinder;

// Largest mover the plain searches are built for. It bounds both the size drawn from the input and
// the search table, so the two must change together.
constexpr std::int32_t MaxSize = 7;

// Hands out the input one byte at a time without owning it. Once the input runs out, next() gives
// 0 and the position stays put, so a short input still decodes to a complete case.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_position >= m_size; }
    std::int32_t next() { return m_position < m_size ? m_data[m_position++] : 0; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};

// A coordinate around the map: -12 .. 243.
std::int32_t coordinate(Bytes& bytes) {
    return bytes.next() - 12;
}

// Takes five bytes for every change, whichever kind it is, so later changes stay aligned. The
// fields share bits: a = 0x85 gives 133 % 6 = 1 as the first argument and also sets projectiles.
void applyChange(CollisionMap& map, Bytes& bytes) {
    const std::int32_t kind = bytes.next() % 9;
    const std::int32_t x = coordinate(bytes);
    const std::int32_t y = coordinate(bytes);
    const std::int32_t a = bytes.next();
    const std::int32_t b = bytes.next();
    const bool projectiles = (a & 0x80) != 0;
    switch (kind) {
        case 0:
            map.addWall(x, y, a % 6, b % 6, projectiles);
            break;
        case 1:
            map.removeWall(x, y, a % 6, b % 6, projectiles);
            break;
        case 2:
            map.addObject(x, y, a % 6, b % 6, projectiles);
            break;
        case 3:
            map.removeObject(x, y, a % 6, b % 6, (a >> 4) & 3, projectiles);
            break;
        case 4:
            map.addFloorDecoration(x, y);
            break;
        case 5:
            map.removeFloorDecoration(x, y);
            break;
        case 6:
            map.setBlockedFloor(x, y);
            break;
        case 7:
            // Puts a in bits 18 to 25, b in bits 2 to 9 and the low two bits of a in bits 0 and 1:
            // a = 5, b = 1 gives 0x140005. The largest value still fits a signed int, so the shift
            // cannot overflow.
            map.addFlag(x, y, static_cast<std::uint32_t>(a << 18 | b << 2 | (a & 3)));
            break;
        default:
            map.removeFlag(x, y, static_cast<std::uint32_t>(a << 18 | b << 2 | (a & 3)));
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto map = std::make_unique<CollisionMap>();
    static auto finder = std::make_unique<RouteFinder>();
    // Indexed by mover size. Slot 0 stays null, which is why a mover of size 0 has to return
    // before the lookup below.
    static const auto plain = [] {
        std::array<std::unique_ptr<mrth::test::PlainRouteSearch>, MaxSize + 1> searches;
        for (std::int32_t n = 1; n <= MaxSize; ++n) {
            searches[n] = std::make_unique<mrth::test::PlainRouteSearch>(n);
        }
        return searches;
    }();

    Bytes bytes(data, size);
    // Size 0 is drawn on purpose, as a mover that must be refused.
    const std::int32_t moverSize = bytes.next() % (MaxSize + 1);
    const std::int32_t srcX = coordinate(bytes);
    const std::int32_t srcY = coordinate(bytes);
    const std::int32_t destX = bytes.next() - 64;
    const std::int32_t destY = bytes.next() - 64;
    // The map outlives the input, so it is remade here before this input's changes go on.
    mrth::test::makeOpenMap(*map);
    // The cap bounds the time spent on a long input. A last change cut short is filled up with
    // zeros.
    for (int changes = 0; !bytes.empty() && changes < 2000; ++changes) applyChange(*map, bytes);

    std::array<std::int32_t, RouteFinder::RouteBufferLength> bufferX{};
    std::array<std::int32_t, RouteFinder::RouteBufferLength> bufferY{};
    const mrth::tarnwick::TileRouteStrategy strategy(destX, destY);
    const std::int32_t count =
        finder->findRoute(srcX, srcY, moverSize, strategy, *map, bufferX, bufferY);
    // The highest source coordinate at which the whole mover fits: at size 3 it is Size - 3,
    // covering tiles up to Size - 1.
    const std::int32_t last = CollisionMap::Size - moverSize;
    const bool onMap = moverSize >= 1 && srcX >= 0 && srcY >= 0 && srcX <= last && srcY <= last;
    if (!onMap) {
        if (count != -1) __builtin_trap();
        return 0;
    }
    const mrth::test::PlainRoute expected = plain[moverSize]->find(*map, srcX, srcY, destX, destY);
    if ((count >= 0) != expected.found) __builtin_trap();
    // Runs before the return for a missing route, so the distances must agree even when the
    // destination was not reached. The expected table is laid out with localX as the major index.
    for (std::int32_t localX = 0; localX < RouteFinder::WindowSize; ++localX) {
        for (std::int32_t localY = 0; localY < RouteFinder::WindowSize; ++localY) {
            const std::int32_t x = srcX + localX - RouteFinder::WindowCentre;
            const std::int32_t y = srcY + localY - RouteFinder::WindowCentre;
            if (finder->distanceTo(x, y) !=
                expected.distance[localX * RouteFinder::WindowSize + localY]) {
                __builtin_trap();
            }
        }
    }
    if (count < 0) return 0;
    if (finder->routeEndX() != expected.endX || finder->routeEndY() != expected.endY) {
        __builtin_trap();
    }
    // A route of no steps still writes the source tile to the first entry.
    if (count == 0 && (bufferX[0] != srcX || bufferY[0] != srcY || expected.steps != 0)) {
        __builtin_trap();
    }
    // The last entry written must be the end tile. Counts that reach the buffer length are left
    // out, since a larger one would index past the arrays.
    if (count > 0 && count < static_cast<std::int32_t>(RouteFinder::RouteBufferLength) &&
        (bufferX[count - 1] != expected.endX || bufferY[count - 1] != expected.endY)) {
        __builtin_trap();
    }
    return 0;
}
