#include "tarnwick/morvith3/pix/PngLimits.h"

namespace mrth::tarnwick {
namespace {

// A web image is an interface picture: 4 Mi pixels (16 MiB) is four full
// HD screens. Cache art is the game's own, largest the title pictures and
// texture sets: 16 Mi pixels (64 MiB).
constexpr PngLimits WebImageLimits{4096, 4u << 20};
constexpr PngLimits CacheImageLimits{8192, 16u << 20};

}  // namespace

PngLimits PngLimitsFor(PngSource source) {
    switch (source) {
        case PngSource::WebImage:
            return WebImageLimits;
        case PngSource::CacheImage:
            break;
    }
    return CacheImageLimits;
}

}  // namespace mrth::tarnwick
