/*
 * Turns stored rows back into payload buffers and builds the deflated form for writing.
 * decodeStoredGroup chooses by the row's first bytes: Inflate undoes what encodeDeflatedForm
 * wrote, DecodeContainer checks and unpacks a container. Either one hands over its buffer after
 * its own checks have passed, so a half-decoded payload does not reach the caller.
 */
#include "tarnwick/morvith3/cache/StoredGroupForm.h"

#include <zlib.h>

#include "core/Crc32.h"
#include "tarnwick/morvith3/cache/ChunkLayout.h"
#include "tarnwick/morvith3/cache/Container.h"
#include "tarnwick/morvith3/cache/PooledBuffer.h"
#include "tarnwick/morvith3/cache/SharedBuffer.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint8_t DeflatedMagic[4] = {'Z', 'L', 'B', 0x01};

// A row of four to seven bytes can pass here; Inflate then refuses it for its missing header
// bytes.
bool HasDeflatedMagic(std::span<const std::uint8_t> stored) {
    return stored.size() >= 4 && stored[0] == DeflatedMagic[0] && stored[1] == DeflatedMagic[1] &&
           stored[2] == DeflatedMagic[2] && stored[3] == DeflatedMagic[3];
}

bool Inflate(std::span<const std::uint8_t> stored, const CacheLimits& limits,
             std::shared_ptr<Buffer>& out) {
    // A row shorter than its header, or whose stream does not give exactly
    // n bytes and end there, is damaged: never "found without data".
    if (stored.size() < DeflatedHeaderBytes) return false;
    const std::uint32_t length = std::uint32_t{stored[4]} << 24 | std::uint32_t{stored[5]} << 16 |
                                 std::uint32_t{stored[6]} << 8 | stored[7];
    // The length is the row's own claim, so it is held against the limit before memory is taken
    // for it.
    if (length > limits.maxDecodedBytes) return false;
    std::shared_ptr<Buffer> payload = allocatePooledBuffer(length);

    z_stream stream{};
    if (inflateInit2(&stream, MAX_WBITS) != Z_OK) return false;
    // Also the target for a length of 0, since zlib refuses a null next_out even with no room.
    std::uint8_t spare = 0;
    stream.next_in = const_cast<Bytef*>(stored.data() + DeflatedHeaderBytes);
    stream.avail_in = static_cast<uInt>(stored.size() - DeflatedHeaderBytes);
    // One byte of room past n, so a stream longer than n shows itself.
    stream.next_out = length == 0 ? &spare : payload->data();
    stream.avail_out = length;
    int result = inflate(&stream, Z_FINISH);
    // The output can be full before zlib has read the stream's end and checksum. With a length of
    // 300, a stream of exactly 300 bytes now ends with the spare byte unused, while one of 301
    // fills it and is refused.
    if (result != Z_STREAM_END && stream.avail_out == 0) {
        stream.next_out = &spare;
        stream.avail_out = 1;
        result = inflate(&stream, Z_FINISH);
        if (result == Z_STREAM_END && stream.avail_out == 0) result = Z_DATA_ERROR;
    }
    // total_out catches a stream that ends early, avail_in bytes left after its end.
    const bool exact = result == Z_STREAM_END && stream.total_out == length && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!exact) return false;
    payload->setPosition(0);
    out = std::move(payload);
    return true;
}

bool DecodeContainer(std::span<const std::uint8_t> stored, std::uint32_t expectedCrc,
                     std::uint32_t fileCount, const CacheLimits& limits,
                     std::shared_ptr<Buffer>& out) {
    ContainerHeader header;
    if (Container::readHeader(stored, limits, header) != ContainerStatus::Ok) return false;
    // The CRC and the decoding cover the same bytes; what follows them in the row is ignored.
    const auto spanned = static_cast<std::size_t>(header.containerLength());
    if (Crc32(stored.data(), spanned) != expectedCrc) return false;
    // Decoded by the header read above.
    std::shared_ptr<Buffer> decoded = SharedBuffer::create(header.decodedLength);
    if (Container::decodeInto(header, stored.first(spanned),
                              {decoded->data(), static_cast<std::size_t>(header.decodedLength)}) !=
        ContainerStatus::Ok) {
        return false;
    }
    // With a count of 0 or 1 the decoded bytes are handed over as they are, without a chunk
    // layout.
    if (fileCount < 2) {
        decoded->setPosition(0);
        out = std::move(decoded);
        return true;
    }
    return groupToChunkLayout({decoded->data(), decoded->readableEnd()}, fileCount, out);
}

}  // namespace

bool encodeDeflatedForm(std::span<const std::uint8_t> payload, std::vector<std::uint8_t>& out) {
    out.clear();
    if (payload.size() > 0xFFFFFFFFu) return false;
    const std::uint64_t n = payload.size();
    // Sized for the worst case, header included, because deflate gets a single call: 100000 bytes
    // give 100000 + 24 + 6 + 0 + 21 = 100051.
    out.resize(deflatedFormBound(n));
    for (int i = 0; i < 4; ++i) out[i] = DeflatedMagic[i];
    // Big-endian, as Inflate reads it: 300 is stored as 00 00 01 2C.
    out[4] = static_cast<std::uint8_t>(n >> 24);
    out[5] = static_cast<std::uint8_t>(n >> 16);
    out[6] = static_cast<std::uint8_t>(n >> 8);
    out[7] = static_cast<std::uint8_t>(n);

    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, MAX_WBITS, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        out.clear();
        return false;
    }
    stream.next_in = const_cast<Bytef*>(payload.data());
    stream.avail_in = static_cast<uInt>(n);
    stream.next_out = out.data() + DeflatedHeaderBytes;
    stream.avail_out = static_cast<uInt>(out.size() - DeflatedHeaderBytes);
    const int result = deflate(&stream, Z_FINISH);
    const std::uint64_t written = stream.total_out;
    deflateEnd(&stream);
    // Anything but Z_STREAM_END means an incomplete stream, so no part of it is left in out.
    if (result != Z_STREAM_END) {
        out.clear();
        return false;
    }
    out.resize(DeflatedHeaderBytes + written);
    return true;
}

bool decodeStoredGroup(std::span<const std::uint8_t> stored, std::uint8_t form,
                       std::uint32_t expectedCrc, std::uint32_t fileCount,
                       const CacheLimits& limits, std::shared_ptr<Buffer>& out) {
    // Drops the caller's earlier buffer first, so that a failure cannot pass for an old result.
    out.reset();
    // On this path expectedCrc and fileCount go unused: the payload comes back just as it was
    // encoded.
    if (HasDeflatedMagic(stored)) return Inflate(stored, limits, out);
    if (form != StoredFormContainer) return false;
    return DecodeContainer(stored, expectedCrc, fileCount, limits, out);
}

}  // namespace mrth::tarnwick
