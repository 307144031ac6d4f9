/*
 * Sends sprite and font loads through one replaceable loader and adds caching by id on top. The
 * cached functions call the pointer-taking ones, which drop null archives and negative groups
 * before reaching the installed loader, or the archive-backed default when none is installed.
 */
#include "tarnwick/morvith3/config/SpriteLoader.h"

#include "tarnwick/morvith3/config/SpriteArchiveLoaders.h"

namespace mrth::tarnwick {
namespace {

// Sprites and fonts decode from the sprite and font archives.
class ArchiveSpriteLoader final : public SpriteLoader {
public:
    std::shared_ptr<Sprite> loadSprite(Archive& sprites, std::int32_t group) override {
        // The namespace qualifier is needed: an unqualified loadSprite would find this member, not
        // the free function.
        return tarnwick::loadSprite(sprites, group);
    }
    std::shared_ptr<Font> loadFont(Archive& sprites, Archive& fonts, std::int32_t group,
                                   std::int32_t file) override {
        return tarnwick::loadFont(sprites, fonts, group, file);
    }
};

ArchiveSpriteLoader& fromArchive() {
    static ArchiveSpriteLoader loader;
    return loader;
}

SpriteLoader* s_installedLoader = nullptr;

}  // namespace

SpriteLoader& spriteLoader() {
    return s_installedLoader != nullptr ? *s_installedLoader : fromArchive();
}

// Keeps the bare pointer without owning it. Sprites and fonts already in a caller's cache stay
// there after a change of loader.
void installSpriteLoader(SpriteLoader* loader) {
    s_installedLoader = loader;
}

std::shared_ptr<Sprite> loadSprite(Archive* sprites, std::int32_t group) {
    if (sprites == nullptr || group < 0) return nullptr;
    return spriteLoader().loadSprite(*sprites, group);
}

std::shared_ptr<Font> loadFont(Archive* sprites, Archive* fonts, std::int32_t group,
                               std::int32_t file) {
    if (sprites == nullptr || fonts == nullptr || group < 0) return nullptr;
    return spriteLoader().loadFont(*sprites, *fonts, group, file);
}

std::shared_ptr<const Sprite> cachedSprite(DefCache<const Sprite>& cache, Archive* sprites,
                                           std::int32_t id) {
    // Tested before the cache is consulted, so a negative id never becomes a key.
    if (id < 0) return nullptr;
    return cachedOrLoaded(cache, id, [&] { return loadSprite(sprites, id); });
}

std::shared_ptr<const Font> cachedFont(DefCache<const Font>& cache, Archive* sprites,
                                       Archive* fonts, std::int32_t id) {
    if (id < 0) return nullptr;
    return cachedOrLoaded(cache, id, [&] { return loadFont(sprites, fonts, id, 0); });
}

}  // namespace mrth::tarnwick
