#pragma once
// An instrument sample of the music-sample archive: one-channel Vorbis
// audio packets in a container of the cache's own, decoded over the
// archive's shared setup into a RawSound of signed 8-bit samples.
//
// The file: five big-endian int32 (sample rate, sample count, loop start,
// loop end, packet count; a negative loop end v is the loop end ~v played
// ping-pong), then each packet as a length written in bytes summed while a
// byte is 255, and that many bytes. A file whose rate is not positive,
// whose count is below 0 or above MaxSampleCount, or whose packets run
// past its end is refused.
//
// Decoding is incremental: ToRawSound spends a budget of samples, always
// finishing a packet it started, and keeps its place between calls. The
// samples the packets do not yield (up to the header's count) are silence,
// made under the same budget; the output's room for the count is taken on
// the first call, so whoever holds the sample charges the count before.
//
// The shared setup (group 0, file 0) is decoded once per process and kept
// to the end. Load and the shared setup belong to the logic thread.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"

namespace mrth::tarnwick {

class Archive;
class VorbisPacketDecoder;
class VorbisSetup;

class VorbisSample {
    struct Key {
        explicit Key() = default;
    };

public:
    // The most a voice can play (RawSound::MaxSamples): 87 s at 48 kHz.
    static constexpr std::int32_t MaxSampleCount = RawSound::MaxSamples;
    static constexpr std::int32_t HeaderBytes = 20;

    // The sample of a group and file, over the archive's setup. Null while
    // the setup or the file is not there yet (both are then requested), and
    // for good once either was refused: one log line each, nothing more
    // asked of the archive for it.
    [[nodiscard]] static std::unique_ptr<VorbisSample> Load(Archive& archive, std::int32_t group,
                                                            std::int32_t file);
    // Decodes the archive's setup once per process; false while it is not
    // there (or when it was refused).
    [[nodiscard]] static bool LoadSetup(Archive& archive);
    // For tests: the process forgets its setup and its refusals.
    static void ForgetSharedSetup();

    // A sample file over a setup that outlives the sample. Null, with the
    // reason, when it is refused.
    [[nodiscard]] static std::unique_ptr<VorbisSample> Parse(std::span<const std::uint8_t> file,
                                                             const VorbisSetup& setup,
                                                             std::string& error);

    VorbisSample(Key, const VorbisSetup& setup);
    ~VorbisSample();
    VorbisSample(const VorbisSample&) = delete;
    VorbisSample& operator=(const VorbisSample&) = delete;

    // budget: null for no limit, else the samples this and later calls of
    // the same update may still make; decoded samples are taken from it.
    // Null while the budget is below 1 or runs out before the last packet;
    // the next call goes on where this one stopped. Once every packet is
    // decoded, the sound (its samples moved out of this object); a later
    // call would decode again from the start.
    [[nodiscard]] std::shared_ptr<RawSound> ToRawSound(std::int32_t* budget);

    // A decoded value as stored: truncate((x + 1) × 128) clamped to 0..255,
    // less 128.
    [[nodiscard]] static std::int8_t ToSample(float x);

    [[nodiscard]] std::int32_t SampleRate() const { return m_sampleRate; }
    [[nodiscard]] std::int32_t SampleCount() const { return m_sampleCount; }
    [[nodiscard]] std::int32_t LoopStart() const { return m_loopStart; }
    [[nodiscard]] std::int32_t LoopEnd() const { return m_loopEnd; }
    [[nodiscard]] bool PingPong() const { return m_pingPong; }
    [[nodiscard]] std::size_t PacketCount() const { return m_packetEnds.size(); }
    [[nodiscard]] std::size_t NextPacket() const { return m_nextPacket; }

private:
    std::span<const std::uint8_t> PacketBytes(std::size_t index) const;

    const VorbisSetup* m_setup;
    // The previous block and the work vectors, while decoding.
    std::unique_ptr<VorbisPacketDecoder> m_decoder;
    // Every packet's bytes in order; packet i ends at m_packetEnds[i].
    std::vector<std::uint8_t> m_packetBytes;
    std::vector<std::size_t> m_packetEnds;
    std::int32_t m_sampleRate = 0;
    std::int32_t m_sampleCount = 0;
    std::int32_t m_loopStart = 0;
    std::int32_t m_loopEnd = 0;
    bool m_pingPong = false;
    std::vector<std::int8_t> m_output;
    std::int32_t m_written = 0;
    std::size_t m_nextPacket = 0;
};

}  // namespace mrth::tarnwick
