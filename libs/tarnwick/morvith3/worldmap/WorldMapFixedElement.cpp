#include "tarnwick/morvith3/worldmap/WorldMapFixedElement.h"

#include "tarnwick/morvith3/config/MapElementType.h"
#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::tarnwick {

std::pair<std::int32_t, std::int32_t> mapElementSpriteSize(const MapElementType& type) {
    const std::shared_ptr<const Sprite> sprite = type.getSprite();
    if (!sprite) return {0, 0};
    // The whole image: a trimmed sprite is still drawn and aligned as that.
    return {sprite->m_fullWidth, sprite->m_fullHeight};
}

}  // namespace mrth::tarnwick
