// What a component draws: sprites with effects, web images, sprite masks
// and fonts, each kept in its process-wide cache.
#include <cstdio>
#include <string_view>
#include <utility>

#include "tarnwick/morvith3/config/SpriteLoader.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/ComponentGraphics.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "web/WebImage.h"

namespace mrth::tarnwick {

namespace {

// The inner colour is 1 and not 0 because a pixel of 0 counts as transparent, as the row scan in
// getSpriteMask shows.
constexpr std::uint32_t OutlineInner = 0x000001u;
constexpr std::uint32_t OutlineOuter = 0xFFFFFFu;

// Built before the game starts, emptied at exit. Buckets are the largest
// primes not above each cache's size hint. Everything reaches them through
// their accessors.
SpriteCache s_componentSprites(200, 199);
SpriteMaskCache s_spriteMasks(8, 7);
WebImageCache s_webImages(10, 11);
WebImageEffectCache s_webImageEffects(10, 11);
ComponentModelCache s_componentModels(50, 47);
ComponentFontCache s_componentFonts(20, 19);

// Plain pointers that are not owned here; they stay null until setComponentGraphicsArchives is
// called.
Archive* s_graphicsModels = nullptr;
Archive* s_graphicsSprites = nullptr;
Archive* s_graphicsFonts = nullptr;

// Only http and https addresses are fetched; anything else answers as a
// failed download.
bool isWebAddress(std::string_view url) {
    // The prefix must match exactly, in lower case and with both slashes.
    return url.starts_with("http://") || url.starts_with("https://");
}

}  // namespace

SpriteCache& componentSpriteCache() {
    return s_componentSprites;
}
SpriteMaskCache& spriteMaskCache() {
    return s_spriteMasks;
}
WebImageCache& webImageCache() {
    return s_webImages;
}
WebImageEffectCache& webImageEffectCache() {
    return s_webImageEffects;
}
ComponentModelCache& componentModelCache() {
    return s_componentModels;
}
ComponentFontCache& componentFontCache() {
    return s_componentFonts;
}

void setComponentGraphicsArchives(Archive* models, Archive* sprites, Archive* fonts) {
    s_graphicsModels = models;
    s_graphicsSprites = sprites;
    s_graphicsFonts = fonts;
}

Archive* componentGraphicsModelArchive() {
    return s_graphicsModels;
}

// Id 5 with outline 1 and a vertical flip gives 5 + 2^36 + 2^38 = 343597383685. Outline has two
// bits before the flips begin, so values 0 to 3 keep to their own part of the key.
std::uint64_t componentSpriteKey(const Component& component, std::int32_t spriteId) {
    const auto id = static_cast<std::uint64_t>(static_cast<std::int64_t>(spriteId));
    const std::uint64_t outline = static_cast<std::uint32_t>(component.outline);
    const std::uint64_t shadow = static_cast<std::uint32_t>(component.shadowColour);
    return id + (outline << 36) + (std::uint64_t{component.flipVertical} << 38) +
           (std::uint64_t{component.flipHorizontal} << 39) + (shadow << 40);
}

// A vertical flip with outline 1 and shadow colour 255 appends "101255". The longest text is two
// single digits and two 11-character numbers, which fits the buffer with its terminator.
std::string webImageEffectKey(const Component& component) {
    char numbers[48];
    std::snprintf(numbers, sizeof numbers, "%d%d%d%d", component.flipVertical ? 1 : 0,
                  component.flipHorizontal ? 1 : 0, static_cast<int>(component.outline),
                  static_cast<int>(component.shadowColour));
    return component.spriteUrl + numbers;
}

std::shared_ptr<const Font> Component::getFont(bool& ready) const {
    return componentFont(fontId, ready);
}

std::shared_ptr<const Font> componentFont(std::int32_t fontId, bool& ready) {
    ready = true;
    if (fontId < 0) return nullptr;
    const std::uint64_t key = definitionKey(fontId);
    if (std::shared_ptr<const Font> found = componentFontCache().find(key)) return found;
    std::shared_ptr<Font> font = loadFont(s_graphicsSprites, s_graphicsFonts, fontId, 0);
    if (!font) {
        // A failed load is not cached, so the next call asks the archives again.
        ready = false;
        return nullptr;
    }
    return componentFontCache().put(key, std::move(font));
}

// Decides whether a sprite is copied before it is changed, so a new effect in applySpriteEffects
// has to be tested here as well, or it would be left out.
bool Component::hasSpriteEffects() const {
    return flipVertical || flipHorizontal || outline != 0 || shadowColour != 0;
}

// Changes the sprite in place, so callers pass a copy of their own. The flips come first and the
// shadow last, so outline and shadow are made from the pixels as already turned. Padding comes
// before the first outline and uses the full outline value; from 2 upward a second outline follows
// in the other colour.
void Component::applySpriteEffects(Sprite& sprite) const {
    if (flipVertical) sprite.flipVertical();
    if (flipHorizontal) sprite.mirror();
    if (outline >= 1) {
        sprite.padTrimmed(outline);
        sprite.outline(OutlineInner);
    }
    if (outline >= 2) sprite.outline(OutlineOuter);
    if (shadowColour != 0) sprite.shadow(static_cast<std::uint32_t>(shadowColour));
}

std::shared_ptr<const Sprite> Component::getSprite(bool active, bool& ready) const {
    ready = false;
    // While the web image is still loading, or after it failed, control goes on to the sprite id,
    // which serves as the picture in the meantime.
    if (!spriteUrl.empty()) {
        if (std::shared_ptr<const Sprite> image = getWebImageWithEffects()) {
            ready = true;
            return image;
        }
    }
    const std::int32_t id = active ? activeSpriteId : spriteId;
    // Null with ready true tells the caller there is nothing to draw, while null with ready false
    // means the sprite could not be loaded yet.
    if (id < 0) {
        ready = true;
        return nullptr;
    }
    const std::uint64_t key = componentSpriteKey(*this, id);
    if (std::shared_ptr<const Sprite> found = componentSpriteCache().find(key)) {
        ready = true;
        return found;
    }
    std::shared_ptr<Sprite> sprite = loadSprite(s_graphicsSprites, id);
    // Nothing is cached and ready is still false, so a later call tries the load again.
    if (!sprite) return nullptr;
    // The loader may share what it loads: effects go on our own copy.
    if (hasSpriteEffects()) {
        sprite = sprite->copy();
        applySpriteEffects(*sprite);
    }
    ready = true;
    return componentSpriteCache().put(key, std::move(sprite));
}

std::shared_ptr<const Sprite> Component::getWebImage() const {
    if (spriteUrl.empty()) return nullptr;
    std::shared_ptr<WebImage> image = webImageCache().find(spriteUrl);
    if (!image) {
        // The first request only stores the image object and answers null; later calls find it and
        // poll it. An address that is not fetched is still stored under its own text, so the next
        // call finds that entry and does not build another.
        webImageCache().put(spriteUrl, std::make_shared<WebImage>(
                                       isWebAddress(spriteUrl) ? spriteUrl : std::string()));
        return nullptr;
    }
    // An image still loading and one that failed look the same to the caller: both give null.
    return image->poll() == WebImage::Ready ? image->sprite() : nullptr;
}

std::shared_ptr<const Sprite> Component::getWebImageWithEffects() const {
    if (!hasSpriteEffects()) return getWebImage();
    std::string key = webImageEffectKey(*this);
    if (std::shared_ptr<const Sprite> found = webImageEffectCache().find(key)) return found;
    // The plain image stays in its own cache and only the copy gets the effects, so components
    // that share a URL can each have different flips or outlines. Nothing is stored under the
    // effect key until the plain image is ready.
    std::shared_ptr<const Sprite> image = getWebImage();
    if (!image) return nullptr;
    std::shared_ptr<Sprite> copy = image->copy();
    applySpriteEffects(*copy);
    return webImageEffectCache().put(std::move(key), std::move(copy));
}

std::shared_ptr<const SpriteMask> Component::getSpriteMask(bool active, bool& ready) const {
    ready = true;
    // An active component without an active sprite falls back to its normal one, and getSprite is
    // given this same choice so that mask and sprite agree on the id.
    const bool useActive = active && activeSpriteId >= 0;
    const std::int32_t id = useActive ? activeSpriteId : spriteId;
    if (id < 0) return nullptr;
    const std::uint64_t key = componentSpriteKey(*this, id);
    if (std::shared_ptr<const SpriteMask> found = spriteMaskCache().find(key)) return found;
    // The sprite of the id chosen here: an unset active id would otherwise
    // give no sprite at all.
    const std::shared_ptr<const Sprite> sprite = getSprite(useActive, ready);
    // ready now holds what getSprite reported, so the caller can tell a sprite still to come from
    // none at all.
    if (!sprite) return nullptr;

    const std::shared_ptr<const Sprite> full = sprite->toFullSize();
    auto mask = std::make_shared<SpriteMask>();
    mask->width = full->m_width;
    mask->height = full->m_height;
    mask->spriteId = id;
    mask->lengths.resize(static_cast<std::size_t>(full->m_height));
    mask->starts.resize(static_cast<std::size_t>(full->m_height));
    for (std::int32_t y = 0; y < full->m_height; ++y) {
        // From the first transparent pixel to the last one; a row without
        // any spans the width.
        std::int32_t start = 0;
        while (start < full->m_width && full->pixel(start, y) != 0) ++start;
        std::int32_t end = full->m_width;
        // In a row of 8 with opaque pixels at 0, 1, 6 and 7, start is 2 and end goes from 8 to 6,
        // giving a length of 4. Opaque pixels between the two ends stay inside the span. The
        // backward scan needs no bound, because the transparent pixel at start stops it; a fully
        // opaque row has none and must take the other branch.
        if (start == full->m_width) {
            start = 0;
        } else {
            while (full->pixel(end - 1, y) != 0) --end;
        }
        mask->starts[static_cast<std::size_t>(y)] = start;
        mask->lengths[static_cast<std::size_t>(y)] = end - start;
    }
    return spriteMaskCache().put(key, std::move(mask));
}

// Setting index 4 on a list of two grows it to five and leaves entries 2 and 3 as empty strings. A
// negative index is dropped before the cast, which would turn it into a huge size.
void Component::setOption(std::int32_t index, std::string text) {
    if (index < 0) return;
    if (options.size() <= static_cast<std::size_t>(index))
        options.resize(static_cast<std::size_t>(index) + 1);
    options[static_cast<std::size_t>(index)] = std::move(text);
}

bool Component::clipsInputToBox() const {
    return newFormat && !detached && type != TypeTextField;
}

// One condition is enough: an old-format component answers true whatever its type, and a
// new-format one needs a listed type, listeners, the content type or a hosted slot.
bool Component::ignoresServerFlags() const {
    return !newFormat || type == TypeLayer || type == TypeSpecial || type == TypeTextField ||
           hasListeners || contentType == 1338 || hostedSlot >= 0;
}

// Both types are also named in ignoresServerFlags, so a component that answers true here answers
// true there.
bool Component::handlesOwnPresses() const {
    return type == TypeSpecial || type == TypeTextField;
}

}  // namespace mrth::tarnwick
