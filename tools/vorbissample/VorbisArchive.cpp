/*
 * Turns mono samples into the files of a sample archive: one shared setup and, per sample, a
 * compact record plus an Ogg stream. Record and stream come from a single run of the packet
 * encoder, so they carry the same audio packets. An encoder object fixes its quality and setup
 * when constructed, and each encoding is checked against that setup before its record is filled in
 * and serialized.
 */
#include "vorbissample/VorbisArchive.h"

#include <cstring>

#include "vorbissample/VorbisPackets.h"

namespace mrth::test {
namespace {

constexpr std::size_t HeaderPrefixBytes = 7;  // packet type and "vorbis"
constexpr std::size_t IdentificationBytes = 30;
constexpr std::size_t BlockSizesAt = 28;

bool IsHeader(std::span<const std::uint8_t> packet, std::uint8_t type) {
    return packet.size() > HeaderPrefixBytes && packet[0] == type &&
           std::memcmp(packet.data() + 1, "vorbis", 6) == 0;
}

void PutInt(std::vector<std::uint8_t>& out, std::int32_t value) {
    // Goes through unsigned so that a negative loop end is written as its two's complement bits.
    const auto bits = static_cast<std::uint32_t>(value);
    for (const int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(bits >> shift));
}

}  // namespace

std::vector<std::uint8_t> EncodePacketLength(std::size_t length) {
    // The closing byte is below 255 and ends the sum: 600 becomes 255, 255, 90, and 255 becomes
    // 255, 0.
    std::vector<std::uint8_t> out(length / 255, 255);
    out.push_back(static_cast<std::uint8_t>(length % 255));
    return out;
}

std::vector<std::uint8_t> EncodeSampleFile(const SampleFileRecord& record) {
    std::vector<std::uint8_t> out;
    PutInt(out, record.sampleRate);
    PutInt(out, record.sampleCount);
    PutInt(out, record.loopStart);
    PutInt(out, record.loopEnd);
    // A set packetCount goes out as given, even when it disagrees with the packets that follow.
    PutInt(out, record.packetCount.value_or(static_cast<std::int32_t>(record.packets.size())));
    for (const std::vector<std::uint8_t>& packet : record.packets) {
        const std::vector<std::uint8_t> length = EncodePacketLength(packet.size());
        out.insert(out.end(), length.begin(), length.end());
        out.insert(out.end(), packet.begin(), packet.end());
    }
    return out;
}

std::vector<std::uint8_t> ArchiveSetupOf(std::span<const std::uint8_t> identification,
                                         std::span<const std::uint8_t> setupHeader) {
    if (identification.size() < IdentificationBytes || !IsHeader(identification, 1) ||
        !IsHeader(setupHeader, 5)) {
        return {};
    }
    std::vector<std::uint8_t> setup{identification[BlockSizesAt]};
    setup.insert(setup.end(), setupHeader.begin() + HeaderPrefixBytes, setupHeader.end());
    return setup;
}

VorbisArchiveEncoder::VorbisArchiveEncoder(float quality) : m_quality(quality) {
    // The setup depends on the mode alone: an empty stream gives it.
    VorbisPackets packets;
    // On refusal m_setup stays empty, and Encode then fails on its first check.
    if (EncodeVorbisPackets({}, 1, ArchiveRate, quality, packets))
        m_setup = ArchiveSetupOf(packets.headers[0].bytes, packets.headers[2].bytes);
}

VorbisArchiveEncoder::VorbisArchiveEncoder(float quality, std::vector<std::uint8_t> archiveSetup)
    : m_quality(quality), m_setup(std::move(archiveSetup)) {}

bool VorbisArchiveEncoder::Encode(std::span<const float> samples, const SampleLoop& loop,
                                  EncodedSample& out, std::string& error) const {
    out = {};
    VorbisPackets packets;
    if (m_setup.empty() || !EncodeVorbisPackets(samples, 1, ArchiveRate, m_quality, packets)) {
        error = "libvorbisenc refuses mono at " + std::to_string(ArchiveRate) + " Hz, quality " +
                std::to_string(m_quality);
        return false;
    }
    // A sample file carries no setup of its own, so packets made with another setup could not be
    // decoded with the archive's.
    if (ArchiveSetupOf(packets.headers[0].bytes, packets.headers[2].bytes) != m_setup) {
        error = "the encoding's setup differs from the archive's";
        return false;
    }
    SampleFileRecord& record = out.record;
    record.sampleRate = ArchiveRate;
    record.sampleCount =
        packets.audio.empty() ? 0 : static_cast<std::int32_t>(packets.audio.back().granule);
    record.loopStart = loop.start;
    // The complement is negative for an end of 0 or more, so the sign carries the ping-pong flag:
    // 1000 becomes -1001 and 0 becomes -1.
    record.loopEnd = loop.pingPong ? ~loop.end : loop.end;
    // Copied, not moved: PageVorbisPackets below still reads them.
    for (VorbisPacket& packet : packets.audio) record.packets.push_back(packet.bytes);
    out.file = EncodeSampleFile(record);
    out.ogg = PageVorbisPackets(packets, 0);
    return true;
}

}  // namespace mrth::test
