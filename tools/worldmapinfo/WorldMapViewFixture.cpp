/*
 * Records what a world map asks of its client and sets such a map up from a rig. The recording
 * calls append copies to vectors in call order, and nothing here clears them. The player's tile is
 * read from plain fields at the moment of the call, so a caller can change it between frames.
 */
#include "worldmapinfo/WorldMapViewFixture.h"

#include "tarnwick/morvith3/net/OutboundPacket.h"
#include "tarnwick/morvith3/worldmap/WorldMap.h"
#include "worldmapinfo/WorldMapRig.h"

namespace mrth::test {
namespace {

// The rig's label fonts by size are the client's fonts 3, 4 and 5.
constexpr std::int32_t FirstLabelFont = 3;

}  // namespace

// On false the three outputs are left as the caller had them.
bool FixtureWorldMapHost::localPlayerTile(std::int32_t& plane, std::int32_t& x,
                                          std::int32_t& y) const {
    if (playerPlane < 0) return false;
    plane = playerPlane;
    x = playerX;
    y = playerY;
    return true;
}

void FixtureWorldMapHost::addMenuEntry(std::string_view option, std::string_view target,
                                       std::int32_t actionCode, std::int32_t elementId,
                                       std::int32_t worldCoord, std::int32_t displayCoord) {
    menuEntries.push_back({std::string(option), std::string(target), actionCode, elementId,
                           worldCoord, displayCoord});
}

void FixtureWorldMapHost::runScriptEvent(const tarnwick::ScriptEvent& event) {
    events.push_back(event);
    if (onEvent) onEvent(event);
}

bool FixtureWorldMapHost::sendClientPacket(tarnwick::OutboundPacket& packet) {
    const tarnwick::Buffer& buffer = packet.buffer();
    // The body is the last bodyLength bytes before the write position: at position 7 with length
    // 4, bytes 3 to 6 are copied.
    const std::uint64_t length = packet.bodyLength();
    packets.push_back(
        {packet.type(), std::vector<std::uint8_t>(buffer.data() + buffer.position() - length,
                                                  buffer.data() + buffer.position())});
    return true;
}

void InitWorldMapOverRig(tarnwick::WorldMap& worldMap, WorldMapRig& rig) {
    const tarnwick::WorldMapFonts fonts = rig.fonts();
    // The fonts are captured by value, so the lookup stays usable after this function returns. Id
    // 4 finds size 1; an id without a font gives null.
    const auto lookup = [fonts](std::int32_t id) -> std::shared_ptr<const tarnwick::Font> {
        const auto found = fonts.find(id - FirstLabelFont);
        return found == fonts.end() ? nullptr : found->second;
    };
    const auto text = fonts.find(0);
    worldMap.init(rig.worldMapArchive(), rig.geographyArchive(), rig.groundArchive(),
                  text == fonts.end() ? nullptr : text->second, lookup, rig.mapScenes());
}

}  // namespace mrth::test
