#pragma once
// The client's bitmap fonts by font id, loaded by name (fontName) from
// the sprite and font archives. A font whose files are not yet available is
// asked for again on the next call; one whose files are there but refused
// is logged once and not asked for again.
//
// Logic thread only.

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <unordered_map>

#include "tarnwick/morvith3/pix/Font.h"

namespace mrth::tarnwick {

class Archive;

class FontManager {
public:
    using FontMap = std::unordered_map<std::int32_t, std::shared_ptr<const Font>>;

    // Both archives outlive the manager.
    FontManager(Archive& sprites, Archive& fonts) : m_sprites(sprites), m_fonts(fonts) {}

    // Every listed id that is loaded, or loads now, goes into result.
    FontMap& loadFonts(FontMap& result, std::span<const std::int32_t> ids);

    // A loaded font; null until it has loaded.
    [[nodiscard]] std::shared_ptr<const Font> font(std::int32_t id) const;

private:
    Archive& m_sprites;
    Archive& m_fonts;
    FontMap m_loaded;
    std::set<std::int32_t> m_refused;
};

}  // namespace mrth::tarnwick
