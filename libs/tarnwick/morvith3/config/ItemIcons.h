#pragma once
// The item icons drawn from object models.

namespace mrth::tarnwick {

// Empties the item-icon cache. The object definitions call it when the
// members flag of the world changes, as their names and options change.
void clearItemIcons();

}  // namespace mrth::tarnwick
