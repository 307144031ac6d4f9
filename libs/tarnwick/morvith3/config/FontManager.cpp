/*
 * Turns font ids into shared fonts: an id is looked for among the loaded fonts, then among the
 * refused ones, and only then loaded by name from both archives. A failed load counts as refused
 * only when both files are ready, so a font still on its way is tried again.
 */
#include "tarnwick/morvith3/config/FontManager.h"

#include "core/LogManager.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/config/SpriteArchiveLoaders.h"

namespace mrth::tarnwick {
namespace {

// Both files present: a load that still gives no font was refused.
bool filesReady(Archive& archive, const char* name) {
    const std::int32_t group = archive.getGroupId(name);
    if (group < 0) return false;
    const std::int32_t file = archive.getFileId(group, "");
    std::shared_ptr<Buffer> data;
    return file >= 0 && archive.getFile(data, group, file, nullptr, false) == CacheResult::Ready;
}

}  // namespace

FontManager::FontMap& FontManager::loadFonts(FontMap& result, std::span<const std::int32_t> ids) {
    for (const std::int32_t id : ids) {
        const auto found = m_loaded.find(id);
        if (found != m_loaded.end()) {
            result[id] = found->second;
            continue;
        }
        // A refused id is skipped without a log, and an entry that result already held for it
        // stays.
        if (m_refused.count(id) != 0) continue;
        const char* name = fontName(id);
        std::shared_ptr<const Font> font = loadFontByName(m_sprites, m_fonts, name);
        if (!font) {
            if (filesReady(m_sprites, name) && filesReady(m_fonts, name)) {
                m_refused.insert(id);
                LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                           "Font %d (%s) refused: its files do not decode", id,
                                           name);
            }
            continue;
        }
        // The map takes its copy first, since the next line moves the pointer out of font.
        m_loaded.emplace(id, font);
        result[id] = std::move(font);
    }
    return result;
}

std::shared_ptr<const Font> FontManager::font(std::int32_t id) const {
    const auto found = m_loaded.find(id);
    return found == m_loaded.end() ? nullptr : found->second;
}

}  // namespace mrth::tarnwick
