#pragma once
// What the loading stages call of the 2D toolkit, the sprites and the
// fonts: the font manager over the sprite and font archives, the client's
// four text fonts, single sprites kept by group id, and the icon table of
// the "img=" tag.
//
// Logic thread only. Virtual so that tests can record the calls.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string_view>

#include "tarnwick/morvith3/config/FontManager.h"
#include "tarnwick/morvith3/config/SpriteArchiveLoaders.h"

namespace mrth::tarnwick {

class Archive;

class FontServices {
public:
    static constexpr std::size_t TextFontCount = 4;

    // What loadIconTable found.
    enum class IconTableLoad {
        Pending,      // the group's data are still coming
        Loaded,       // the table holds the group's images
        NoGroup,      // the archive has no such group (or no file "" in it)
        Undecodable,  // the group arrived but its file gives no images
    };

    // Lets go of the icon table it set: the sprites go with the client.
    virtual ~FontServices();

    // The font manager over the sprite and font archives, which outlive it.
    virtual void createFontManager(Archive& sprites, Archive& fonts);
    // FontManager::loadFonts (ids) → how many of them are loaded; 0 before
    // the manager exists.
    virtual std::int32_t loadFonts(std::span<const std::int32_t> ids);
    // The client's text fonts become the loaded fonts of these ids, in order.
    virtual void setTextFonts(std::span<const std::int32_t> ids);
    // Text font i (0..3) becomes font, for tools that draw without a cache.
    void setTextFont(std::size_t i, std::shared_ptr<const Font> font) {
        if (i < m_textFonts.size()) m_textFonts[i] = std::move(font);
    }
    // loadSprite (sprites, group) → true once the sprite is loaded; it is
    // then kept. False while the file is missing or not yet available.
    virtual bool loadSprite(Archive& sprites, std::int32_t group);
    // The icons of the "img=" tag: the images of file "" of the group named
    // name, by name hash, become ModIconTable's entries in image order. Only
    // Loaded sets the table; the other answers leave it as it was.
    virtual IconTableLoad loadIconTable(Archive& sprites, std::string_view name);

    // A sprite loadSprite kept; null when it has not loaded.
    [[nodiscard]] std::shared_ptr<Sprite> sprite(std::int32_t group) const;
    // Text font i (0..3); null until setTextFonts found it.
    [[nodiscard]] std::shared_ptr<const Font> textFont(std::size_t i) const;
    // A loaded font by id; null until loaded.
    [[nodiscard]] std::shared_ptr<const Font> font(std::int32_t id) const;

private:
    std::unique_ptr<FontManager> m_manager;
    FontManager::FontMap m_fonts;
    std::array<std::shared_ptr<const Font>, TextFontCount> m_textFonts;
    std::map<std::int32_t, std::shared_ptr<Sprite>> m_sprites;
    bool m_setIconTable = false;
};

}  // namespace mrth::tarnwick
