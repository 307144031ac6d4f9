/*
 * Decodes the texture records once at construction and turns them into pixels only when asked,
 * from the sprites they name. A request through getPixels builds what is missing, puts the texture
 * at the front of a recency queue and, once the budget is spent, takes the pixels of the one at
 * the back. Queue and budget describe the same set of built textures, so they are reset together
 * when all pixels are dropped. The queries for colour, opacity and scrolling read the decoded
 * record and need no pixels.
 */
#include "tarnwick/morvith3/scene/TextureProvider.h"

#include <algorithm>

#include "core/LogManager.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

// A negative capacity counts as 0, and a size other than the small one becomes the large one.
// m_budget reads m_capacity, so m_capacity has to stay declared before it.
TextureProvider::TextureProvider(Archive& textures, Archive& sprites, std::int32_t capacity,
                                 double brightness, std::int32_t size)
    : m_capacity(std::max(capacity, 0)),
      m_budget(m_capacity),
      m_brightness(brightness),
      m_size(size == SceneTexture::SmallSize ? SceneTexture::SmallSize : SceneTexture::LargeSize),
      m_sprites(sprites) {
    std::vector<std::int32_t> ids;
    // An index that is not ready leaves the provider without textures for good, as the records are
    // read nowhere else.
    if (textures.getFileIds(ids, 0) != CacheResult::Ready || ids.empty()) return;
    // Relies on the last id being the largest: ids 0, 3 and 7 give 8 slots, and the gaps stay
    // null.
    m_textures.resize(static_cast<std::size_t>(ids.back()) + 1);
    for (const std::int32_t id : ids) {
        std::shared_ptr<Buffer> file;
        if (textures.getFile(file, 0, id, nullptr, false) != CacheResult::Ready || !file) continue;
        auto texture = std::make_shared<SceneTexture>();
        ErrorStatus status(ErrorDetails::Capture);
        texture->decode(*file, status);
        if (status.Failed()) {
            LogManager::Instance().Log(0, 3, __FILE__, __LINE__, "Texture %i: %s", id,
                                       status.Message().c_str());
        }
        m_textures[static_cast<std::size_t>(id)] = std::move(texture);
    }
}

// The single check for negative ids, ids past the end and empty slots; the pointer is borrowed
// from m_textures.
SceneTexture* TextureProvider::textureAt(std::int32_t id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= m_textures.size()) return nullptr;
    return m_textures[static_cast<std::size_t>(id)].get();
}

std::shared_ptr<SceneTexture> TextureProvider::getTexture(std::int32_t id) {
    if (!textureAt(id)) return {};
    return m_textures[static_cast<std::size_t>(id)];
}

std::map<std::int32_t, SharedArray<std::uint32_t>> TextureProvider::getAllPixels() {
    std::map<std::int32_t, SharedArray<std::uint32_t>> all;
    for (std::size_t id = 0; id < m_textures.size(); ++id) {
        const auto key = static_cast<std::int32_t>(id);
        SceneTexture* const texture = m_textures[id].get();
        if (!texture) {
            all[key] = {};
            continue;
        }
        ErrorStatus status;
        if (!texture->build(m_brightness, m_size, m_sprites, status)) {
            // A failed build with an error drops only this entry. One without an error means not
            // ready, and the whole result is given up. Pixels built here neither use the budget
            // nor enter the queue.
            if (status.Failed()) continue;
            return {};
        }
        const SharedArray<std::uint32_t>& pixels = texture->pixels();
        auto copy = SharedArray<std::uint32_t>::Make(pixels.size());
        std::copy(pixels.begin(), pixels.end(), copy.begin());
        all[key] = std::move(copy);
    }
    return all;
}

SharedArray<std::uint32_t> TextureProvider::getPixels(std::int32_t id, ErrorStatus& status) {
    SceneTexture* const texture = textureAt(id);
    if (!texture) return {};
    if (texture->pixels().empty()) {
        // Nothing has been counted yet, so a build that fails or is not ready costs no budget and
        // evicts no other texture.
        if (!texture->build(m_brightness, m_size, m_sprites, status)) return {};
        // With a capacity of 20 the first 20 builds use up the budget, and the 21st evicts. The
        // new texture joins the queue only afterwards, so it cannot be the one taken from the
        // back.
        if (m_budget > 0) {
            --m_budget;
        } else if (const auto evicted =
                       std::static_pointer_cast<SceneTexture>(m_recent.popBack())) {
            evicted->releasePixels();
        }
    }
    // Most triangles in a row ask for the texture asked for last.
    if (!m_recent.atFront(*texture)) m_recent.pushFront(m_textures[static_cast<std::size_t>(id)]);
    texture->markShiftPending();
    return texture->pixels();
}

std::int32_t TextureProvider::getAverageColour(std::int32_t id) {
    const SceneTexture* const texture = textureAt(id);
    return texture ? texture->m_averageColour : 0;
}

bool TextureProvider::isOpaque(std::int32_t id) {
    const SceneTexture* const texture = textureAt(id);
    return texture && texture->m_opaque;
}

std::int32_t TextureProvider::getLoadedPercent() {
    std::uint32_t total = 0;
    std::uint32_t ready = 0;
    for (const auto& texture : m_textures) {
        if (!texture) continue;
        for (const std::int32_t id : texture->m_spriteIds) {
            ++total;
            if (m_sprites.isFileFlatReady(id)) ++ready;
        }
    }
    // A sprite named by two textures counts twice. The result rounds down: 3 of 8 gives 37.
    return total == 0 ? 0 : static_cast<std::int32_t>(ready * 100 / total);
}

// Brightness goes into the pixels when they are built, so existing ones must be dropped; each
// texture takes the new value at its next build.
void TextureProvider::setBrightness(double brightness) {
    m_brightness = brightness;
    releaseAllPixels();
}

void TextureProvider::releaseAllPixels() {
    // Goes through all textures and not just the queue, since getAllPixels builds some that were
    // never queued.
    for (const auto& texture : m_textures) {
        if (texture) texture->releasePixels();
    }
    m_recent.clear();
    // No texture holds counted pixels now, so the full budget is available again; left at 0,
    // builds would go on evicting below capacity.
    m_budget = m_capacity;
}

bool TextureProvider::hasScrollingTextures() const {
    for (const auto& texture : m_textures) {
        if (texture && texture->m_scrollDirection != 0) return true;
    }
    return false;
}

void TextureProvider::animate(std::int32_t cycles) {
    for (const auto& texture : m_textures) {
        // The same test as in hasScrollingTextures, so when that returns false this call changes
        // no texture.
        if (texture && texture->m_scrollDirection != 0) texture->animate(cycles);
    }
}

}  // namespace mrth::tarnwick
