#pragma once
// What the loading stages call of the 2D toolkit, the sprites and the
// fonts: the font manager, the font list and single sprites.
//
// The bodies here are the seam until the sprite and font library exists:
// they load nothing and report every font and sprite ready.

#include <cstdint>
#include <span>

namespace mrth::tarnwick {

class Archive;

class FontServices {
public:
    virtual ~FontServices() = default;

    // The font manager over the sprite and font archives.
    virtual void createFontManager(Archive&, Archive&) {}
    // FontManager::loadFonts (ids) → the number of them loaded.
    virtual std::int32_t loadFonts(std::span<const std::int32_t> ids) {
        return static_cast<std::int32_t>(ids.size());
    }
    // The client's four text fonts become the fonts of these ids.
    virtual void setTextFonts(std::span<const std::int32_t>) {}
    // loadSprite (sprites, group) → true once the sprite is loaded.
    virtual bool loadSprite(Archive&, std::int32_t) { return true; }
};

}  // namespace mrth::tarnwick
