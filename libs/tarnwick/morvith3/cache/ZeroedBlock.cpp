/*
 * Zeroes size bytes and derives the count: setting 57 gives 5, 15 gives 2.
 */
#include "tarnwick/morvith3/cache/ZeroedBlock.h"

#include <algorithm>

namespace mrth::tarnwick {

ZeroedBlock::ZeroedBlock(std::size_t size, std::int32_t setting)
    : m_bytes(size, 0), m_count(std::max(MinCount, setting / SettingPerCount)) {}

}  // namespace mrth::tarnwick
