#pragma once
// 16-bit PCM audio files: WAV (RIFF, format 1) and raw signed 16-bit
// little-endian frames as SDL's disk driver writes them.

#include <cstdint>
#include <string>
#include <vector>

namespace mrth::test {

struct PcmRecording {
    std::int32_t rate = 0;
    std::int32_t channels = 0;
    std::vector<std::int16_t> samples;  // interleaved
    std::size_t Frames() const {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
};

// False (with error) when the file cannot be written.
[[nodiscard]] bool WriteWav(const std::string& path, const PcmRecording& recording,
                            std::string& error);
// False (with error) for a missing file or anything but 16-bit PCM.
[[nodiscard]] bool ReadWav(const std::string& path, PcmRecording& recording, std::string& error);
// Every whole frame of the file.
[[nodiscard]] bool ReadRawS16(const std::string& path, std::int32_t rate, std::int32_t channels,
                              PcmRecording& recording, std::string& error);

}  // namespace mrth::test
