#pragma once
// Texture pixels for an atlas: each texture's sprite file, decoded on
// request with a 32-pixel border that repeats the edges, so filtering at a
// tile's edge never reads a neighbour.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "tarnwick/morvith3/cache/CacheResult.h"

namespace mrth::tarnwick {

struct TexturePixelBlock {
    std::unique_ptr<std::uint8_t[]> pixels;  // RGBA rows from the top
    std::size_t byteCount = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool valid = false;
};

class TexturePixelProvider {
public:
    // The id that stands for no texture.
    static constexpr std::int32_t NoTexture = -1;
    static constexpr std::uint32_t Border = 32;

    TexturePixelProvider();
    virtual ~TexturePixelProvider() = default;
    TexturePixelProvider(const TexturePixelProvider&) = delete;
    TexturePixelProvider& operator=(const TexturePixelProvider&) = delete;

    // Ready fills out with the padded pixels when they are square; NotFound
    // for NoTexture, a file that does not decode or is not square, and an
    // entry without bytes (which is removed); Pending for an id without an
    // entry yet.
    virtual const CacheResult& getPixels(TexturePixelBlock& out, std::int32_t id);
    // Memory for a block's pixels.
    virtual std::unique_ptr<std::uint8_t[]> allocate(std::size_t bytes);

    // The sprite file of a texture; empty bytes mark one that has none.
    void store(std::int32_t id, std::vector<std::uint8_t> file);
    std::size_t entries() const { return m_files.size(); }

private:
    std::unordered_map<std::int32_t, std::vector<std::uint8_t>> m_files;
};

}  // namespace mrth::tarnwick
