/*
 * Keeps the fonts and sprites loaded so far and answers lookups from them, with null for what is
 * absent. Loads may be repeated until their data arrive: a failed sprite load stores nothing, so
 * the next call tries again. The icon table is the exception, living in ModIconTable outside this
 * object.
 */
#include "tarnwick/morvith3/world/FontServices.h"

#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/pix/TextStyle.h"

namespace mrth::tarnwick {

FontServices::~FontServices() {
    // The table is shared, so it is emptied only if this object filled it.
    if (m_setIconTable) ModIconTable::set({});
}

void FontServices::createFontManager(Archive& sprites, Archive& fonts) {
    m_manager = std::make_unique<FontManager>(sprites, fonts);
}

std::int32_t FontServices::loadFonts(std::span<const std::int32_t> ids) {
    if (!m_manager) return 0;
    m_manager->loadFonts(m_fonts, ids);
    std::int32_t loaded = 0;
    // Counts entries of ids, not distinct fonts: fonts loaded by earlier calls count, and an id
    // listed twice counts twice.
    for (const std::int32_t id : ids) loaded += m_fonts.count(id) != 0 ? 1 : 0;
    return loaded;
}

void FontServices::setTextFonts(std::span<const std::int32_t> ids) {
    // Every slot is rewritten: two ids leave slots 2 and 3 null, and ids past the fourth are
    // ignored. Fonts are looked up now, so loadFonts must have loaded them before.
    for (std::size_t i = 0; i < m_textFonts.size(); ++i)
        m_textFonts[i] = i < ids.size() ? font(ids[i]) : nullptr;
}

bool FontServices::loadSprite(Archive& sprites, std::int32_t group) {
    if (group < 0) return false;
    if (m_sprites.count(group) != 0) return true;
    std::shared_ptr<Sprite> loaded = tarnwick::loadSprite(sprites, group);
    if (!loaded) return false;
    m_sprites.emplace(group, std::move(loaded));
    return true;
}

FontServices::IconTableLoad FontServices::loadIconTable(Archive& sprites, std::string_view name) {
    const std::int32_t group = sprites.getGroupId(name);
    // Checked before loading, so that a group that does not exist is told apart from one still on
    // its way.
    if (group < 0 || sprites.getFileId(group, "") < 0) return IconTableLoad::NoGroup;
    IndexedSpriteArray icons;
    const CacheResult& result = loadIndexedSpriteArrayByName(sprites, name, icons);
    if (result == CacheResult::Pending) return IconTableLoad::Pending;
    // Pending has been ruled out above, so no images here means waiting longer will not help.
    if (icons.empty()) return IconTableLoad::Undecodable;
    ModIconTable::set({icons.begin(), icons.end()});
    m_setIconTable = true;
    return IconTableLoad::Loaded;
}

std::shared_ptr<Sprite> FontServices::sprite(std::int32_t group) const {
    const auto found = m_sprites.find(group);
    return found == m_sprites.end() ? nullptr : found->second;
}

std::shared_ptr<const Font> FontServices::textFont(std::size_t i) const {
    return i < m_textFonts.size() ? m_textFonts[i] : nullptr;
}

std::shared_ptr<const Font> FontServices::font(std::int32_t id) const {
    const auto found = m_fonts.find(id);
    return found == m_fonts.end() ? nullptr : found->second;
}

}  // namespace mrth::tarnwick
