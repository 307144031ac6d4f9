/*
 * Keeps the single varp array and the bounds check that readVarp and writeVarp share; varps()
 * returns the array itself, so indexing it directly is unchecked.
 */
#include "tarnwick/morvith3/config/Varps.h"

namespace mrth::tarnwick {
namespace {

constinit VarpArray s_varps{};

bool inRange(std::int32_t id) {
    return id >= 0 && id < VarpSlots;
}

}  // namespace

VarpArray& varps() {
    return s_varps;
}

std::int32_t readVarp(std::int32_t id) {
    return inRange(id) ? s_varps[static_cast<std::size_t>(id)] : 0;
}

void writeVarp(std::int32_t id, std::int32_t value) {
    if (inRange(id)) s_varps[static_cast<std::size_t>(id)] = value;
}

}  // namespace mrth::tarnwick
