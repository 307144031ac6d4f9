// Stand-ins of the player list until the entities land.
#include "tarnwick/morvith3/world/Client.h"

namespace mrth::tarnwick {

void Client::initPlayerInfo(Buffer&) {}

void Client::resetPlayerInfo() {}

}  // namespace mrth::tarnwick
