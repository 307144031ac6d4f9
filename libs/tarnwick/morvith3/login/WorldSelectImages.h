#pragma once
// The world-select screen's pictures: the cell backgrounds (ARGB), the
// location flags, the sort arrows, the membership stars and the two paging
// arrows. Each is empty while its file is missing or still on its way.

#include <memory>

#include "tarnwick/morvith3/config/SpriteArchiveLoaders.h"

namespace mrth::tarnwick {

class Archive;

struct WorldSelectImages {
    SpriteArray backgrounds;                    // "sl_back"
    IndexedSpriteArray flags;                   // "sl_flags"
    IndexedSpriteArray sortArrows;              // "sl_arrows"
    IndexedSpriteArray stars;                   // "sl_stars"
    std::shared_ptr<IndexedSprite> leftArrow;   // "leftarrow"
    std::shared_ptr<IndexedSprite> rightArrow;  // "rightarrow"

    bool complete() const;
};

// Asks the sprite archive for each image images does not hold yet; those
// not ready stay empty (and are requested).
void loadMissingWorldSelectImages(Archive& sprites, WorldSelectImages& images);

}  // namespace mrth::tarnwick
