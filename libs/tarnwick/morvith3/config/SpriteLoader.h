#pragma once
// The sprite and font loads the definitions make (hitsplat and health-bar
// sprites, hitsplat fonts, world-map element sprites) and the caches they
// keep them in. The loader installed by default decodes sprites and fonts
// from the sprite and font archives (SpriteArchiveLoaders.h). Tests install
// a recording one.
//
// Logic thread only.

#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/config/DefCache.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::tarnwick {

class Archive;

class SpriteLoader {
public:
    virtual ~SpriteLoader() = default;

    // The first image of file 0 of the group; empty while it is missing or
    // not yet available (it is then requested).
    virtual std::shared_ptr<Sprite> loadSprite(Archive& sprites, std::int32_t group) = 0;
    // The bitmap font of the group's file: its glyph images from the sprite
    // archive, its metrics from the font archive. Empty when missing.
    virtual std::shared_ptr<Font> loadFont(Archive& sprites, Archive& fonts, std::int32_t group,
                                           std::int32_t file) = 0;
};

// The installed loader.
SpriteLoader& spriteLoader();
// Installs a loader that outlives its use; null restores the default.
void installSpriteLoader(SpriteLoader* loader);

// Through the installed loader; a null archive or a negative group loads
// nothing.
std::shared_ptr<Sprite> loadSprite(Archive* sprites, std::int32_t group);
std::shared_ptr<Font> loadFont(Archive* sprites, Archive* fonts, std::int32_t group,
                               std::int32_t file);

// The definitions' sprite and font caches, by id: the cached one, else the
// one loaded now, cached when it loaded (one not yet available is asked
// for again on the next call). A negative id loads nothing. Fonts come from
// file 0 of their group.
std::shared_ptr<const Sprite> cachedSprite(DefCache<const Sprite>& cache, Archive* sprites,
                                           std::int32_t id);
std::shared_ptr<const Font> cachedFont(DefCache<const Font>& cache, Archive* sprites,
                                       Archive* fonts, std::int32_t id);

}  // namespace mrth::tarnwick
