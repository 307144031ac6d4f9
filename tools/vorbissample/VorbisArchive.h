#pragma once
// The music-sample archive's files, made from code-made mono samples by
// libvorbisenc in one fixed mode (ArchiveRate, one quality per archive):
//  - the setup (group 0, file 0): the identification header's block-size
//    byte (4 bits e0, 4 bits e1), then the setup header without its 7-byte
//    prefix (packet type and "vorbis");
//  - a sample: five big-endian int32 (rate, sample count, loop start, loop
//    end or ~loop end for a ping-pong loop, packet count), then each audio
//    packet as its length in bytes summed while a byte is 255, and its
//    bytes. The count is the last packet's granule position;
//  - the same packets as an Ogg Vorbis stream, for the reference decoders.
// Every sample of an archive must come with the archive's setup: an
// encoding whose setup differs is refused.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mrth::test {

constexpr int ArchiveRate = 22050;
constexpr float ArchiveQuality = 0.4f;

struct SampleLoop {
    std::int32_t start = 0;
    std::int32_t end = 0;
    bool pingPong = false;
};

// A sample file's fields as stored.
struct SampleFileRecord {
    std::int32_t sampleRate = ArchiveRate;
    std::int32_t sampleCount = 0;
    std::int32_t loopStart = 0;
    std::int32_t loopEnd = 0;  // as stored: ~end for a ping-pong loop
    // The packet count field when it is not packets.size().
    std::optional<std::int32_t> packetCount;
    std::vector<std::vector<std::uint8_t>> packets;
};

[[nodiscard]] std::vector<std::uint8_t> EncodeSampleFile(const SampleFileRecord& record);
// A packet length as the file writes it: 255 per 255, then the rest (0 too).
[[nodiscard]] std::vector<std::uint8_t> EncodePacketLength(std::size_t length);

struct EncodedSample {
    SampleFileRecord record;
    std::vector<std::uint8_t> file;  // EncodeSampleFile(record)
    std::vector<std::uint8_t> ogg;
};

class VorbisArchiveEncoder {
public:
    // A new archive's encoder. Empty Setup() when libvorbisenc refuses the
    // mode.
    explicit VorbisArchiveEncoder(float quality = ArchiveQuality);
    // An encoder that adds to an archive whose setup file exists already.
    VorbisArchiveEncoder(float quality, std::vector<std::uint8_t> archiveSetup);

    // The archive's setup file.
    [[nodiscard]] const std::vector<std::uint8_t>& Setup() const { return m_setup; }
    [[nodiscard]] float Quality() const { return m_quality; }

    // Mono samples in -1..1 at ArchiveRate. False, with the reason, when the
    // encoder refuses them or makes another setup.
    [[nodiscard]] bool Encode(std::span<const float> samples, const SampleLoop& loop,
                              EncodedSample& out, std::string& error) const;

private:
    float m_quality;
    std::vector<std::uint8_t> m_setup;
};

// The setup file of an encoding's headers; empty when they are not
// Vorbis I headers.
[[nodiscard]] std::vector<std::uint8_t> ArchiveSetupOf(std::span<const std::uint8_t> identification,
                                                       std::span<const std::uint8_t> setupHeader);

}  // namespace mrth::test
