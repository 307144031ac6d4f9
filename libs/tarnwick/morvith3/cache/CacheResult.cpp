/*
 * Constant initialization gives the three answers their names before any dynamic initializer runs.
 */
#include "tarnwick/morvith3/cache/CacheResult.h"

namespace mrth::tarnwick {

constinit const CacheResult CacheResult::NotFound{"NotFound"};
constinit const CacheResult CacheResult::Pending{"Pending"};
constinit const CacheResult CacheResult::Ready{"Ready"};

}  // namespace mrth::tarnwick
