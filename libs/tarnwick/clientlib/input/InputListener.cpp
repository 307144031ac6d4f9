/*
 * Derives input times from the nanosecond clock, dropping fractions of a millisecond.
 */
#include "tarnwick/clientlib/input/InputListener.h"

#include "core/Clock.h"

namespace mrth::tarnwick::input {

std::uint64_t InputTimeMs() {
    return NowNanoseconds() / 1'000'000;
}

}  // namespace mrth::tarnwick::input
