#pragma once
// What the loading stages call of the 2D toolkit, the sprites and the
// fonts: the font manager, the font list and single sprites.
//
// Sprites load from the sprite archive and are kept by group id. The font
// bodies are the seam until bitmap fonts exist: they load nothing and
// report every font ready.

#include <cstdint>
#include <map>
#include <memory>
#include <span>

#include "tarnwick/morvith3/config/SpriteArchiveLoaders.h"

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
    // loadSprite (sprites, group) → true once the sprite is loaded; it is
    // then kept. False while the file is missing or not yet available.
    virtual bool loadSprite(Archive& sprites, std::int32_t group) {
        if (group < 0) return false;
        if (m_sprites.count(group) != 0) return true;
        std::shared_ptr<Sprite> sprite = tarnwick::loadSprite(sprites, group);
        if (!sprite) return false;
        m_sprites.emplace(group, std::move(sprite));
        return true;
    }

    // A sprite loadSprite kept; null when it has not loaded.
    [[nodiscard]] std::shared_ptr<Sprite> sprite(std::int32_t group) const {
        const auto found = m_sprites.find(group);
        return found == m_sprites.end() ? nullptr : found->second;
    }

private:
    std::map<std::int32_t, std::shared_ptr<Sprite>> m_sprites;
};

}  // namespace mrth::tarnwick
