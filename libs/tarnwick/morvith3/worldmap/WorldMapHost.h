#pragma once
// What the world map reads and asks of the game client: its flags, the
// player's rights, keys and tile, the pointer gesture, the right-click
// menu, the script interpreter and the two packets it sends. The world
// library's client implements it; tests and tools put fixtures in its
// place. Logic thread only.

#include <cstdint>
#include <string_view>

namespace mrth::tarnwick {

class ClientPacketSender;
class TextureColourSource;
struct ScriptEvent;

class WorldMapHost {
public:
    virtual ~WorldMapHost() = default;

    // The client's instant-view flag: zoom changes take effect at once.
    virtual bool instantZoom() const = 0;
    // The client's flag for loading the map elements a composite map hides.
    virtual bool includeHiddenElements() const = 0;
    virtual std::int32_t rightsLevel() const = 0;
    // By the client's game key codes.
    virtual bool keyHeld(std::int32_t code) const = 0;
    // The local player's world tile; false while there is none.
    virtual bool localPlayerTile(std::int32_t& plane, std::int32_t& x, std::int32_t& y) const = 0;

    // The pointer gesture: whether a gesture in progress owns the pointer
    // (TouchGestureHandler::isDragging) and where the last press was, in the
    // space of component positions.
    virtual bool gestureDragging() const = 0;
    virtual std::int32_t pressX() const = 0;
    virtual std::int32_t pressY() const = 0;

    // MiniMenu::addEntry of an element option: the option, the element's
    // target text, action code 1008-1012, the element id and its packed
    // world and display coordinates.
    virtual void addMenuEntry(std::string_view option, std::string_view target,
                              std::int32_t actionCode, std::int32_t elementId,
                              std::int32_t worldCoord, std::int32_t displayCoord) = 0;
    virtual void runScriptEvent(const ScriptEvent& event) = 0;

    // Where client packet 59 goes.
    virtual ClientPacketSender& packetSender() = 0;
    // Client::sendTilePosition of a teleport click (packet 79).
    virtual void sendTilePosition(std::int32_t x, std::int32_t y, std::int32_t plane) = 0;
    // The texture colours of textured floors; may be null.
    virtual TextureColourSource* textures() = 0;
};

}  // namespace mrth::tarnwick
