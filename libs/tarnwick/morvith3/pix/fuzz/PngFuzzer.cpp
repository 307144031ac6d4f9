// Hostile bytes through the PNG decoders, within the budgets the client
// uses. The first byte selects the path:
//   0: RGBA rows into caller storage; 1: a sprite; 2: an image;
//   3: a downloaded web image (the bytes as a finished transfer's body).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "core/SharedArray.h"
#include "tarnwick/morvith3/pix/Image.h"
#include "tarnwick/morvith3/pix/PngDecoder.h"
#include "tarnwick/morvith3/pix/PngLimits.h"
#include "tarnwick/morvith3/pix/PngSprite.h"
#include "web/HttpRequest.h"
#include "web/WebImage.h"

namespace {

using namespace mrth::tarnwick;

void FuzzRows(std::span<const std::uint8_t> bytes) {
    mrth::SharedArray<std::uint8_t> pixels;
    (void)DecodePngRgba(bytes, PngLimitsFor(PngSource::CacheImage),
                        [&pixels](std::uint32_t width, std::uint32_t height) {
                            pixels = mrth::SharedArray<std::uint8_t>::TryMakeForOverwrite(
                                std::size_t{width} * height * 4);
                            return pixels.data();
                        });
}

void FuzzWebImage(std::span<const std::uint8_t> bytes) {
    auto request = std::make_unique<HttpRequest>();
    request->m_contentType = "image/png";
    request->m_body.assign(bytes.begin(), bytes.end());
    request->m_state.store(HttpRequest::Done);
    WebImage image(std::move(request));
    (void)image.poll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    switch (data[0] % 4) {
        case 0:
            FuzzRows(rest);
            break;
        case 1:
            (void)decodePngSprite(rest, PngSource::CacheImage);
            break;
        case 2: {
            Image image;
            (void)image.decodePng(rest, PngSource::CacheImage);
            break;
        }
        default:
            FuzzWebImage(rest);
            break;
    }
    return 0;
}
