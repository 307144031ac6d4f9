#pragma once
// What components draw, built once and kept in six process-wide caches
// keyed by everything that went into each object: sprites with their
// effects, sprite masks, web images by URL, web images with effects, lit
// models and fonts. The archives come from the interface store's binding.
// Logic thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarnwick/morvith3/interface/LruCache.h"

namespace mrth::tarnwick {

class Archive;
class Component;
class Font;
class Model;
class Sprite;
class WebImage;

// The rows of a sprite a map is drawn into: row y spans x = starts[y] to
// starts[y] + lengths[y] - 1.
struct SpriteMask {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::int32_t> lengths;
    std::vector<std::int32_t> starts;
    std::int32_t spriteId = -1;
};

// Sprite id sign-extended + outline << 36 + flips << 38, 39 + shadow << 40,
// modulo 2^64 with outline and shadow unsigned 32-bit (only 24 bits of the
// colour survive).
std::uint64_t componentSpriteKey(const Component& component, std::int32_t spriteId);
// The sprite URL, then "%d%d%d%d" of the flips, outline and shadow colour.
std::string webImageEffectKey(const Component& component);

using SpriteCache = LruCache<Sprite>;
using SpriteMaskCache = LruCache<SpriteMask>;
using WebImageCache = TextLruCache<WebImage>;
using WebImageEffectCache = TextLruCache<Sprite>;
using ComponentModelCache = LruCache<Model>;
using ComponentFontCache = LruCache<const Font>;

SpriteCache& componentSpriteCache();
SpriteMaskCache& spriteMaskCache();
WebImageCache& webImageCache();
WebImageEffectCache& webImageEffectCache();
ComponentModelCache& componentModelCache();
ComponentFontCache& componentFontCache();

// The archives the getters load from; null ones load nothing. Set when the
// interface store is bound.
void setComponentGraphicsArchives(Archive* models, Archive* sprites, Archive* fonts);

// The font of an id from the component font cache, loading it on a miss;
// null with ready false while its files are not there, null with ready
// true for a negative id.
std::shared_ptr<const Font> componentFont(std::int32_t fontId, bool& ready);
Archive* componentGraphicsModelArchive();

}  // namespace mrth::tarnwick
