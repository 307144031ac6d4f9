#pragma once
// The two process-wide locks of the audio output. Order: the device mutex,
// then the voice mutex, then a voice's own lock; the device mutex, then the
// mixer's bus lock.

#include <mutex>

namespace mrth::tarnwick {

// Held for every MixerWorker tick, for every pump of the PCM player and
// while a new device resets the master bus: whoever holds it may touch the
// master bus ring and the current device's state.
std::mutex& AudioDeviceMutex();

// Held by the mixer's voice pass, by a voice's Play and Stop and by the
// delivery of decoded blocks to a voice.
std::mutex& VoiceMutex();

}  // namespace mrth::tarnwick
