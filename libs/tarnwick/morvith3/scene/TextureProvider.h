#pragma once
// Every texture of the texture archive, built on demand at one size (128 x
// 128, or 64 x 64 in low-detail mode) with the current brightness. At most
// the capacity of textures keep pixels through getPixels; the least
// recently requested one loses them first. One provider a process,
// published with Rasteriser3D::setTextureProvider.
//
// Logic thread only. Borrows both archives: they outlive the provider.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/ErrorStatus.h"
#include "core/SharedArray.h"
#include "tarnwick/morvith3/scene/SceneNodeQueue.h"
#include "tarnwick/morvith3/scene/SceneTexture.h"
#include "tarnwick/morvith3/scene/TextureColourSource.h"

namespace mrth::tarnwick {

class Archive;

class TextureProvider : public TextureColourSource {
public:
    static constexpr std::int32_t DefaultCapacity = 20;

    // Decodes every file of group 0 of the texture archive; a record that
    // does not decode stays as a texture that never builds.
    TextureProvider(Archive& textures, Archive& sprites, std::int32_t capacity, double brightness,
                    std::int32_t size);
    ~TextureProvider() override = default;
    TextureProvider(const TextureProvider&) = delete;
    TextureProvider& operator=(const TextureProvider&) = delete;

    [[nodiscard]] virtual std::shared_ptr<SceneTexture> getTexture(std::int32_t id);
    // A copy of every texture's pixels by id (an empty entry where there is
    // no texture, none where one fails to build); an empty map while any
    // texture is not ready.
    [[nodiscard]] virtual std::map<std::int32_t, SharedArray<std::uint32_t>> getAllPixels();
    // Empty while not ready, and on failure (reported into status).
    [[nodiscard]] virtual SharedArray<std::uint32_t> getPixels(std::int32_t id,
                                                               ErrorStatus& status);
    // 16-bit HSL; 0 when there is no texture.
    [[nodiscard]] std::int32_t getAverageColour(std::int32_t id) override;
    [[nodiscard]] virtual bool isOpaque(std::int32_t id);
    [[nodiscard]] virtual bool isLowDetail() { return m_size == SceneTexture::SmallSize; }
    [[nodiscard]] virtual std::int32_t getCount() {
        return static_cast<std::int32_t>(m_textures.size());
    }

    // Sprite files ready x 100 / sprite ids over all textures; 0 with none.
    [[nodiscard]] std::int32_t getLoadedPercent();
    void setBrightness(double brightness);
    void releaseAllPixels();
    void animate(std::int32_t cycles);
    // Some texture scrolls: a scene showing it changes with the cycles.
    bool hasScrollingTextures() const;
    [[nodiscard]] std::int32_t size() const { return m_size; }

private:
    [[nodiscard]] SceneTexture* textureAt(std::int32_t id) const;

    std::vector<std::shared_ptr<SceneTexture>> m_textures;
    SceneNodeQueue m_recent;  // built through getPixels, most recent first
    std::int32_t m_capacity;
    std::int32_t m_budget;
    double m_brightness;
    std::int32_t m_size;
    Archive& m_sprites;
};

}  // namespace mrth::tarnwick
