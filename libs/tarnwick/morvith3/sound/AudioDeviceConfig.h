#pragma once
// The configuration an audio device runs with.

#include <cstdint>

namespace mrth::tarnwick {

struct AudioDeviceConfig {
    std::int32_t maxAudible = 56;      // voices the ranking keeps audible
    std::int32_t rate = 44100;         // Hz, of the device, the mixer and the master bus
    std::int32_t ringFrames = 4096;    // the master bus ring
    std::int32_t periodFrames = 1024;  // one endpoint period
};

// What AudioOutput::Start opens: 22050 Hz, the master bus ring of 4096
// frames and periods of 1024 (the endpoint buffer holds three).
inline constexpr AudioDeviceConfig OutputDeviceConfig{56, 22050, 4096, 1024};
inline constexpr std::uint32_t EndpointPeriods = 3;

}  // namespace mrth::tarnwick
