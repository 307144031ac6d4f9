/*
 * Keeps sprite files by texture id and decodes them anew on each getPixels call, without caching
 * the pixels. A file must be stored before its id can give anything but Pending or NotFound.
 */
#include "tarnwick/morvith3/gpu/TexturePixelProvider.h"

#include <cstring>

#include "tarnwick/morvith3/pix/Image.h"

namespace mrth::tarnwick {

TexturePixelProvider::TexturePixelProvider() {
    m_files.max_load_factor(1.0f);
}

void TexturePixelProvider::store(std::int32_t id, std::vector<std::uint8_t> file) {
    m_files.insert_or_assign(id, std::move(file));
}

std::unique_ptr<std::uint8_t[]> TexturePixelProvider::allocate(std::size_t bytes) {
    // The memory is left uninitialised, so an override or caller must fill it; getPixels
    // overwrites all of it.
    return std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
}

const CacheResult& TexturePixelProvider::getPixels(TexturePixelBlock& out, std::int32_t id) {
    if (id == NoTexture) return CacheResult::NotFound;
    const auto entry = m_files.find(id);
    if (entry == m_files.end()) return CacheResult::Pending;
    if (entry->second.empty()) {
        m_files.erase(entry);
        return CacheResult::NotFound;
    }
    Image image;
    if (!image.fromSpriteArchive(entry->second)) return CacheResult::NotFound;
    const Image padded = image.padded(Border, false);
    out = TexturePixelBlock{};
    out.byteCount = padded.m_pixels.size();
    out.pixels = allocate(out.byteCount);
    if (out.byteCount != 0) std::memcpy(out.pixels.get(), padded.m_pixels.data(), out.byteCount);
    out.width = padded.m_width;
    out.height = padded.m_height;
    out.valid = true;
    // A block that is not square has already been written to out, so callers must go by the result
    // and not by the valid flag.
    return padded.m_width == padded.m_height ? CacheResult::Ready : CacheResult::NotFound;
}

}  // namespace mrth::tarnwick
