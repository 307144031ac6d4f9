/*
 * Fills the world-select pictures piece by piece: the load call can be repeated, asking only for
 * those still empty, until complete() holds.
 */
#include "tarnwick/morvith3/login/WorldSelectImages.h"

namespace mrth::tarnwick {

// One image is enough for an array to count as present, so an index into it still needs a check
// against its size.
bool WorldSelectImages::complete() const {
    return !backgrounds.empty() && !flags.empty() && !sortArrows.empty() && !stars.empty() &&
           leftArrow && rightArrow;
}

void loadMissingWorldSelectImages(Archive& sprites, WorldSelectImages& images) {
    if (images.backgrounds.empty()) images.backgrounds = loadBackgroundSprites(sprites);
    if (images.flags.empty()) images.flags = loadIndexedSpriteArrayByName(sprites, "sl_flags");
    if (images.sortArrows.empty())
        images.sortArrows = loadIndexedSpriteArrayByName(sprites, "sl_arrows");
    if (images.stars.empty()) images.stars = loadIndexedSpriteArrayByName(sprites, "sl_stars");
    if (!images.leftArrow) images.leftArrow = loadIndexedSpriteByName(sprites, "leftarrow");
    if (!images.rightArrow) images.rightArrow = loadIndexedSpriteByName(sprites, "rightarrow");
}

}  // namespace mrth::tarnwick
