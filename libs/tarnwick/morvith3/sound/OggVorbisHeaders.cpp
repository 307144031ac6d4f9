/*
 * Checks the start of an Ogg Vorbis stream in stages, each run only when the one before it passed.
 * JoinPackets rebuilds the three header packets from page segments, their signatures are compared,
 * and then the comment lengths and the codebooks are walked inside the joined packets. Running out
 * of bytes while joining gives Incomplete; a shortage found later is Refused, since the packet is
 * whole by then. The reason is written only on a refusal.
 */
#include "tarnwick/morvith3/sound/OggVorbisHeaders.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "tarnwick/morvith3/sound/VorbisBitReader.h"
#include "tarnwick/morvith3/sound/VorbisCodebook.h"

namespace mrth::tarnwick {
namespace {

// The fixed part of a page, up to and including the segment count in byte 26; the segment table
// follows it.
constexpr std::size_t PageHeaderBytes = 27;
constexpr std::uint8_t ContinuedPage = 1;
constexpr int HeaderPackets = 3;
constexpr std::uint32_t CodebookSync = 0x564342;

// Least significant byte first: 01 02 00 00 gives 513. The caller must have checked that four
// bytes remain at this offset.
std::uint32_t Le32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
           std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

// The first packets of the stream's pages, joined from their segments.
OggVorbisHeaders JoinPackets(std::span<const std::uint8_t> stream,
                             std::array<std::vector<std::uint8_t>, HeaderPackets>& packets,
                             std::string& reason) {
    std::size_t at = 0;
    int packet = 0;
    bool open = false;  // the last page ended inside a packet
    std::uint32_t serial = 0;
    for (bool first = true; packet < HeaderPackets; first = false) {
        // The subtraction cannot wrap, because the position is never moved past the stream's end.
        if (stream.size() - at < PageHeaderBytes) return OggVorbisHeaders::Incomplete;
        const std::span<const std::uint8_t> page = stream.subspan(at);
        if (std::memcmp(page.data(), "OggS", 4) != 0 || page[4] != 0) {
            reason = "no Ogg page where one is due";
            return OggVorbisHeaders::Refused;
        }
        const std::uint32_t pageSerial = Le32(page, 14);
        if (first) serial = pageSerial;
        if (pageSerial != serial) {
            reason = "the headers' pages belong to two streams";
            return OggVorbisHeaders::Refused;
        }
        if (((page[5] & ContinuedPage) != 0) != open) {
            reason = "a header page's continued flag does not match its packets";
            return OggVorbisHeaders::Refused;
        }
        const std::size_t segments = page[26];
        if (page.size() < PageHeaderBytes + segments) return OggVorbisHeaders::Incomplete;
        std::size_t body = PageHeaderBytes + segments;
        for (std::size_t s = 0; s < segments && packet < HeaderPackets; ++s) {
            // A segment of 255 bytes means that the packet goes on, a shorter one ends it: 600
            // bytes are stored as 255, 255, 90, and 510 bytes as 255, 255, 0.
            const std::size_t lacing = page[PageHeaderBytes + s];
            if (page.size() - body < lacing) return OggVorbisHeaders::Incomplete;
            std::vector<std::uint8_t>& into = packets[static_cast<std::size_t>(packet)];
            into.insert(into.end(), page.begin() + static_cast<std::ptrdiff_t>(body),
                        page.begin() + static_cast<std::ptrdiff_t>(body + lacing));
            body += lacing;
            open = lacing == 255;
            if (!open) ++packet;
        }
        // Summed over the whole segment table, because the loop above stops early when the third
        // packet ends before its page does.
        std::size_t length = PageHeaderBytes + segments;
        for (std::size_t s = 0; s < segments; ++s) length += page[PageHeaderBytes + s];
        if (page.size() < length && packet < HeaderPackets) return OggVorbisHeaders::Incomplete;
        at += std::min(length, page.size());
        // The identification header has a page to itself.
        if (first && (packet != 1 || open)) {
            reason = "the first page holds more than the identification header";
            return OggVorbisHeaders::Refused;
        }
    }
    return OggVorbisHeaders::Valid;
}

bool HasSignature(const std::vector<std::uint8_t>& packet, std::uint8_t type) {
    return packet.size() >= 7 && packet[0] == type && std::memcmp(packet.data() + 1, "vorbis", 6) == 0;
}

// Vendor and comments, each a 32-bit length and its bytes, inside the packet.
bool CommentsFit(const std::vector<std::uint8_t>& packet) {
    const std::span<const std::uint8_t> bytes(packet);
    // Skips the type byte and the signature. HasSignature must have passed first, or the
    // subtractions below could wrap on a short packet.
    std::size_t at = 7;
    const auto text = [&] {
        if (bytes.size() - at < 4) return false;
        const std::uint32_t length = Le32(bytes, at);
        at += 4;
        // Compared with what is left before the position moves, so a length near 2^32 cannot carry
        // it past the end.
        if (bytes.size() - at < length) return false;
        at += length;
        return true;
    };
    if (!text() || bytes.size() - at < 4) return false;
    const std::uint32_t comments = Le32(bytes, at);
    at += 4;
    // A huge count does not make a long loop: each comment takes at least its four length bytes,
    // so the packet's end stops it.
    for (std::uint32_t i = 0; i < comments; ++i) {
        if (!text()) return false;
    }
    return true;
}

bool CodebooksPass(const std::vector<std::uint8_t>& packet, std::string& reason) {
    VorbisBitReader reader;
    reader.Start(std::span<const std::uint8_t>(packet).subspan(7));
    // The count is stored less one: 0 means one codebook, 255 means 256.
    const std::uint32_t codebooks = reader.ReadBits(8) + 1;
    // One budget is handed to all the codebooks in turn, not a new one to each.
    VorbisSetupBudget budget;
    for (std::uint32_t i = 0; i < codebooks; ++i) {
        // Only peeked at; nothing here skips the pattern before the codebook's own Read is called.
        if (reader.PeekBits(24) != CodebookSync) {
            reason = VorbisMessage("codebook %lld has no sync pattern", i);
            return false;
        }
        VorbisCodebook codebook;
        std::string error;
        if (!codebook.Read(reader, budget, error)) {
            reason = VorbisMessage("codebook %lld: ", i) + error;
            return false;
        }
    }
    return true;
}

}  // namespace

OggVorbisHeaders CheckOggVorbisHeaders(std::span<const std::uint8_t> stream, std::string& reason) {
    std::array<std::vector<std::uint8_t>, HeaderPackets> packets;
    const OggVorbisHeaders joined = JoinPackets(stream, packets, reason);
    if (joined != OggVorbisHeaders::Valid) return joined;
    if (!HasSignature(packets[0], 1) || !HasSignature(packets[1], 3) ||
        !HasSignature(packets[2], 5)) {
        reason = "the first packets are not the three Vorbis headers";
        return OggVorbisHeaders::Refused;
    }
    if (!CommentsFit(packets[1])) {
        reason = "a comment runs past the comment header";
        return OggVorbisHeaders::Refused;
    }
    if (!CodebooksPass(packets[2], reason)) return OggVorbisHeaders::Refused;
    return OggVorbisHeaders::Valid;
}

}  // namespace mrth::tarnwick
