#include "tarnwick/morvith3/sound/AudioLocks.h"

namespace mrth::tarnwick {

// Plain statics: a mutex's destructor does nothing here, so audio threads
// may still take them while the process exits.
std::mutex& AudioDeviceMutex() {
    static std::mutex s_deviceMutex;
    return s_deviceMutex;
}

std::mutex& VoiceMutex() {
    static std::mutex s_voiceMutex;
    return s_voiceMutex;
}

}  // namespace mrth::tarnwick
