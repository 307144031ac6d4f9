/*
 * Moves 16-bit PCM between files and PcmRecording. Both readers load the whole file into memory
 * and share one routine that turns little-endian bytes into interleaved samples, which needs a
 * positive channel count set beforehand. The writer builds the complete WAV image in memory and
 * writes it in one call. Failures come back as false with a message that starts with the path,
 * except for a bad channel count.
 */
#include "audiocapture/AudioFiles.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace mrth::test {
namespace {

// Shifting out the low byte first gives little-endian order on any host: 0x1234 becomes 34 12 00
// 00.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Takes 32 bits so callers can pass sums and products, but only the low 16 bits are written.
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The bytes are widened before shifting, since a byte promoted to int could be shifted into the
// sign bit at 24. Four readable bytes are required.
std::uint32_t GetU32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

std::uint32_t GetU16(const std::uint8_t* at) {
    return at[0] | static_cast<std::uint32_t>(at[1]) << 8;
}

bool ReadAll(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Channels must be positive, as the frame size is a divisor. Bytes after the last whole frame are
// dropped: 10 bytes of stereo hold two 4-byte frames, so 4 samples are kept.
void TakeSamples(const std::uint8_t* data, std::size_t bytes, PcmRecording& recording) {
    const std::size_t frameBytes = 2 * static_cast<std::size_t>(recording.channels);
    const std::size_t samples = bytes / frameBytes * static_cast<std::size_t>(recording.channels);
    recording.samples.resize(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        // Reads the 16 bits as signed, so 0xFFFF becomes -1.
        recording.samples[i] = static_cast<std::int16_t>(GetU16(data + 2 * i));
    }
}

}  // namespace

bool WriteWav(const std::string& path, const PcmRecording& recording, std::string& error) {
    const auto dataBytes = static_cast<std::uint32_t>(recording.samples.size() * 2);
    const auto channels = static_cast<std::uint32_t>(recording.channels);
    const auto rate = static_cast<std::uint32_t>(recording.rate);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes, so it is the 44-byte header less 8, plus the
    // data. Four samples give 36 + 8 = 44 in a file of 52 bytes.
    PutU32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(out, 16);
    PutU16(out, 1);  // PCM
    PutU16(out, channels);
    PutU32(out, rate);
    // Bytes per second, then bytes per frame: 22050 Hz stereo gives 88200 and 4.
    PutU32(out, rate * channels * 2);
    PutU16(out, channels * 2);
    PutU16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutU32(out, dataBytes);
    for (const std::int16_t sample : recording.samples)
        PutU16(out, static_cast<std::uint16_t>(sample));
    // A failed open leaves the stream in a failed state, so the single test after the write covers
    // it too.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file) {
        error = path + ": cannot write";
        return false;
    }
    return true;
}

bool ReadWav(const std::string& path, PcmRecording& recording, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!ReadAll(path, bytes, error)) return false;
    // The size test comes first because the comparisons read up to byte 12. The RIFF size field
    // itself is not checked.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        error = path + ": not a WAV file";
        return false;
    }
    bool haveFormat = false;
    std::size_t at = 12;
    while (bytes.size() - at >= 8) {
        const std::uint32_t size = GetU32(bytes.data() + at + 4);
        const std::uint8_t* const body = bytes.data() + at + 8;
        const std::size_t available = bytes.size() - at - 8;
        // The fields read below reach byte 15 of the body, so 16 bytes must be both declared and
        // present.
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && size >= 16 && available >= 16) {
            if (GetU16(body) != 1 || GetU16(body + 14) != 16) {
                error = path + ": not 16-bit PCM";
                return false;
            }
            recording.channels = static_cast<std::int32_t>(GetU16(body + 2));
            recording.rate = static_cast<std::int32_t>(GetU32(body + 4));
            // With zero channels the data chunk is not taken, which keeps TakeSamples from
            // dividing by zero.
            haveFormat = recording.channels > 0;
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0 && haveFormat) {
            // A file cut short still gives the frames it has: 1000 bytes declared with 600 present
            // reads 600.
            TakeSamples(body, std::min<std::size_t>(size, available), recording);
            return true;
        }
        if (size > available) break;
        at += 8 + size + (size & 1);
    }
    error = path + ": no 16-bit PCM data";
    return false;
}

bool ReadRawS16(const std::string& path, std::int32_t rate, std::int32_t channels,
                PcmRecording& recording, std::string& error) {
    std::vector<std::uint8_t> bytes;
    // Checked before the file is read, because TakeSamples divides by the channel count. The
    // recording is left untouched on this path.
    if (channels < 1) {
        error = "channels must be positive";
        return false;
    }
    if (!ReadAll(path, bytes, error)) return false;
    recording.rate = rate;
    recording.channels = channels;
    TakeSamples(bytes.data(), bytes.size(), recording);
    return true;
}

}  // namespace mrth::test
