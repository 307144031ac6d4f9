/*
 * Sends sprite loads through one replaceable function pointer that is kept non-null.
 */
#include "tarnwick/morvith3/pix/SpriteLoader.h"

namespace mrth::tarnwick {
namespace {

std::shared_ptr<Sprite> loadNothing(Archive&, std::int32_t, std::int32_t) {
    return nullptr;
}

SpriteLoader& currentLoader() {
    static SpriteLoader s_loader = &loadNothing;
    return s_loader;
}

}  // namespace

std::shared_ptr<Sprite> loadSprite(Archive& sprites, std::int32_t group, std::int32_t file) {
    return currentLoader()(sprites, group, file);
}

SpriteLoader setSpriteLoader(SpriteLoader loader) {
    const SpriteLoader previous = currentLoader();
    // Null is turned into the built-in loader here, so loadSprite can call through the pointer
    // without a check.
    currentLoader() = loader != nullptr ? loader : &loadNothing;
    return previous;
}

}  // namespace mrth::tarnwick
