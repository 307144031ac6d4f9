#include "tarnwick/morvith3/config/ItemIcons.h"

namespace mrth::tarnwick {

// The icon cache lands with the icon drawing; until then no icon is kept.
void clearItemIcons() {}

}  // namespace mrth::tarnwick
