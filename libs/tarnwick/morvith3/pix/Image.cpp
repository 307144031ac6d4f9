/*
 * Turns PNG and sprite archive bytes into RGBA pictures and makes bordered copies of them. The
 * last two bytes of an archive choose between the true-colour path and the palette path, and both
 * fill images made by create. Pixel memory comes from allocate, which leaves it unwritten: create
 * then zeroes or copies into it, while the PNG decoder writes straight into it. A failed decode
 * leaves an empty image or an empty list, not a partial result.
 */
#include "tarnwick/morvith3/pix/Image.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/LogManager.h"
#include "tarnwick/morvith3/pix/PngDecoder.h"
#include "tarnwick/morvith3/pix/SpriteArchive.h"

namespace mrth::tarnwick {
namespace {

// Drops the images decoded so far too, so a failure on a later image leaves none behind. It
// returns false so that callers can refuse in one return statement.
bool refuseSpriteArchive(std::size_t size, const char* why, std::vector<Image>& out) {
    out.clear();
    LogManager::Instance().Log(0, 3, __FILE__, __LINE__, "Sprite file of %zu bytes refused: %s",
                               size, why);
    return false;
}

// The true-colour variant: a header (0, alpha flag, width, height) and
// count images of that size, RGB triples then, with the flag, alpha bytes.
bool decodeTrueColour(std::span<const std::uint8_t> bytes, std::uint32_t count,
                      std::vector<Image>& out) {
    // Six header bytes and the two count bytes at the end of the file.
    if (bytes.size() < 8) return refuseSpriteArchive(bytes.size(), "header cut short", out);
    if (bytes[0] != 0) return refuseSpriteArchive(bytes.size(), "unknown true-colour format", out);
    if (count == 0) return refuseSpriteArchive(bytes.size(), "no images", out);
    const bool alpha = bytes[1] == 1;
    const std::uint32_t width = std::uint32_t{bytes[2]} << 8 | bytes[3];
    const std::uint32_t height = std::uint32_t{bytes[4]} << 8 | bytes[5];
    const std::uint64_t pixels = std::uint64_t{width} * height;
    const std::uint64_t perImage = pixels * (alpha ? 4 : 3);
    // Worked in 64 bits, where 16-bit sides and count cannot overflow. The two count bytes are not
    // image data: two 10 x 10 images with alpha need 6 + 800 bytes, so the file must hold at least
    // 808.
    if (6 + perImage * count > bytes.size() - 2) {
        return refuseSpriteArchive(bytes.size(), "image data beyond the file", out);
    }
    out.resize(count);
    const std::uint8_t* source = bytes.data() + 6;
    for (Image& image : out) {
        if (!image.create(width, height))
            return refuseSpriteArchive(bytes.size(), "no memory", out);
        for (std::uint64_t p = 0; p < pixels; ++p) {
            image.m_pixels[p * 4] = source[p * 3];
            image.m_pixels[p * 4 + 1] = source[p * 3 + 1];
            image.m_pixels[p * 4 + 2] = source[p * 3 + 2];
            // The alpha bytes follow all the triples of their image: at 10 x 10, pixel p has its
            // alpha at 300 + p.
            image.m_pixels[p * 4 + 3] = alpha ? source[pixels * 3 + p] : 0xFF;
        }
        source += perImage;
    }
    return true;
}

}  // namespace

bool Image::decodeSpriteArchive(std::span<const std::uint8_t> bytes, std::vector<Image>& out) {
    out.clear();
    if (bytes.size() < 2)
        return refuseSpriteArchive(bytes.size(), "file shorter than its image count", out);
    // High byte first; the top-level format is known only from this count, so it is read before
    // anything else.
    const std::uint32_t count =
        std::uint32_t{bytes[bytes.size() - 2]} << 8 | bytes[bytes.size() - 1];
    if ((count & SpriteArchive::TrueColourFlag) != 0) {
        return decodeTrueColour(bytes, count & ~SpriteArchive::TrueColourFlag, out);
    }
    SpriteArchive file;
    const char* why = "";
    if (!ReadSpriteArchive(bytes, SpriteFlags::WithAlpha, file, why)) {
        return refuseSpriteArchive(bytes.size(), why, out);
    }
    out.resize(file.images.size());
    for (std::size_t i = 0; i < file.images.size(); ++i) {
        const SpriteArchiveImage& source = file.images[i];
        Image& image = out[i];
        if (!image.create(static_cast<std::uint32_t>(source.width),
                          static_cast<std::uint32_t>(source.height))) {
            return refuseSpriteArchive(bytes.size(), "no memory", out);
        }
        // The right and bottom margins are what the full size leaves over: full width 20, stored
        // width 12 and x offset 3 give a right margin of 5.
        image.m_rectangle = {source.xOffset, source.yOffset,
                             file.fullWidth - source.width - source.xOffset,
                             file.fullHeight - source.height - source.yOffset};
        for (std::size_t p = 0; p < source.indices.size(); ++p) {
            const std::uint8_t index = source.indices[p];
            // Index 0 is transparent, and create has already zeroed the pixel.
            if (index == 0) continue;
            const std::uint32_t rgb = file.palette[index];
            image.m_pixels[p * 4] = static_cast<std::uint8_t>(rgb >> 16);
            image.m_pixels[p * 4 + 1] = static_cast<std::uint8_t>(rgb >> 8);
            image.m_pixels[p * 4 + 2] = static_cast<std::uint8_t>(rgb);
            image.m_pixels[p * 4 + 3] = 0xFF;
        }
        // Alpha bytes count only when one of them is not opaque.
        if (std::any_of(source.alpha.begin(), source.alpha.end(),
                        [](std::uint8_t a) { return a != 0xFF; })) {
            // Replaces the alpha set from the index, for index 0 pixels as well; their colour
            // stays 0.
            for (std::size_t p = 0; p < source.alpha.size(); ++p) {
                image.m_pixels[p * 4 + 3] = source.alpha[p];
            }
        }
    }
    return true;
}

// Decodes the whole archive into a local list and keeps the first image, so an archive refused for
// a later image fails here too.
bool Image::fromSpriteArchive(std::span<const std::uint8_t> bytes) {
    std::vector<Image> images;
    if (!decodeSpriteArchive(bytes, images)) {
        clear();
        return false;
    }
    *this = std::move(images.front());
    return true;
}

Image Image::padded(std::uint32_t n, bool transparent) const {
    Image result;
    const std::uint32_t width = m_width + 2 * n;
    const std::uint32_t height = m_height + 2 * n;
    if (!result.create(width, height)) return result;
    // After create, which resets the rectangle.
    result.m_rectangle = m_rectangle;
    // An empty picture has no edge pixel to repeat, and m_height - 1 would wrap; the border stays
    // transparent in either mode.
    if (m_width == 0 || m_height == 0) return result;
    const std::size_t sourceRow = std::size_t{m_width} * 4;
    const std::size_t row = std::size_t{width} * 4;
    for (std::uint32_t y = 0; y < height; ++y) {
        // Rows of the border repeat the nearest picture row when clamping.
        const bool inside = y >= n && y < n + m_height;
        // The row is already zero from create.
        if (!inside && transparent) continue;
        // With n 2 and height 5, rows 0 and 1 take picture row 0, rows 2 to 6 take 0 to 4, and
        // rows 7 and 8 take row 4.
        const std::uint32_t from = inside ? y - n : (y < n ? 0 : m_height - 1);
        const std::uint8_t* source = m_pixels.data() + sourceRow * from;
        std::uint8_t* target = result.m_pixels.data() + row * y;
        std::memcpy(target + std::size_t{n} * 4, source, sourceRow);
        if (transparent) continue;
        // The first and last pixel of the chosen row spread outward. Border rows pass through here
        // too, which fills the corners with the picture's corner pixels.
        for (std::uint32_t x = 0; x < n; ++x) {
            std::memcpy(target + std::size_t{x} * 4, source, 4);
            std::memcpy(target + (std::size_t{n} + m_width + x) * 4, source + sourceRow - 4, 4);
        }
    }
    return result;
}

bool Image::decodePng(std::span<const std::uint8_t> bytes, PngSource source) {
    clear();
    const bool decoded = DecodePngRgba(bytes, PngLimitsFor(source),
                                       [this](std::uint32_t width, std::uint32_t height) {
                                           return allocate(width, height) ? m_pixels.data()
                                                                          : nullptr;
                                       });
    // The decoder may fail after allocate has set the size, which would leave a picture with
    // unwritten pixels.
    if (!decoded) clear();
    return decoded;
}

// The size is set only once the pixels are held, so a failure leaves the image empty. A size of
// zero succeeds and holds no pixels.
bool Image::allocate(std::uint32_t width, std::uint32_t height) {
    clear();
    const std::uint64_t bytes = std::uint64_t{width} * height * 4;
    if (bytes != 0) {
        m_pixels = SharedArray<std::uint8_t>::TryMakeForOverwrite(bytes);
        if (m_pixels.empty()) return false;
    }
    m_width = width;
    m_height = height;
    return true;
}

bool Image::create(std::uint32_t width, std::uint32_t height,
                   std::span<const std::uint8_t> pixels) {
    const std::size_t bytes = std::size_t{width} * height * 4;
    if ((!pixels.empty() && pixels.size() != bytes) || !allocate(width, height)) {
        // A wrong pixel count skips allocate, so the old picture is still there to be dropped.
        clear();
        return false;
    }
    if (pixels.empty()) {
        // The memory arrives unwritten; padded and the palette decoder rely on these zeros for
        // their transparent pixels.
        std::fill(m_pixels.begin(), m_pixels.end(), std::uint8_t{0});
    } else {
        std::copy(pixels.begin(), pixels.end(), m_pixels.begin());
    }
    return true;
}

void Image::clear() {
    m_width = 0;
    m_height = 0;
    m_rectangle = {};
    m_pixels = {};
}

}  // namespace mrth::tarnwick
