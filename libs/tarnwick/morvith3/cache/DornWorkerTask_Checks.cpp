// The worker task's checks of downloaded indexes and groups, and its replies.
#include <cstring>

#include "core/Crc32.h"
#include "core/Whirlpool.h"
#include "tarnwick/morvith3/cache/ChunkLayout.h"
#include "tarnwick/morvith3/cache/Container.h"
#include "tarnwick/morvith3/cache/DornWorkerTask.h"
#include "tarnwick/morvith3/cache/ImageGroupPacking.h"
#include "tarnwick/morvith3/cache/PooledBuffer.h"

namespace mrth::tarnwick {

namespace {

// A group response ends in two version bytes behind its container. They lie outside the CRC, the
// digest and the unpacking, but are counted and stored with the rest.
constexpr std::size_t VersionBytes = 2;

// Index payload: CRC (int), digest flag (byte), digest.
constexpr std::size_t IndexHead = 5;
// Group payload: file count (int), kind, HTTP flag (bytes), CRC (int),
// flags (byte: 2 keep only the packed form, 1 a digest follows), digest.
constexpr std::size_t GroupHead = 11;
// These bits exist only inside the payload and differ from the job-30 flags: keep-packed is 16 in
// a job but 2 here, a digest 8 there but 1 here.
constexpr std::uint8_t PayloadDigest = 1;
constexpr std::uint8_t PayloadKeepPacked = 2;

// Appends the value big-endian, the order GetInt reads back. The shifts work on the unsigned bits,
// so a negative CRC survives the round trip: -2 becomes FF FF FF FE.
void PutInt(std::vector<std::uint8_t>& out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    out.push_back(static_cast<std::uint8_t>(bits >> 24));
    out.push_back(static_cast<std::uint8_t>(bits >> 16));
    out.push_back(static_cast<std::uint8_t>(bits >> 8));
    out.push_back(static_cast<std::uint8_t>(bits));
}

// Reads four bytes without a length check, so callers first test the payload against IndexHead or
// GroupHead.
std::int32_t GetInt(const std::uint8_t* bytes) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) << 24 |
                                     static_cast<std::uint32_t>(bytes[1]) << 16 |
                                     static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3]);
}

// Whirlpool counts its input in bits, hence the multiplication by 8, done in 64 bits. expected
// must point to DigestBytes readable bytes; both callers test the payload's size for that first.
bool DigestMatches(std::span<const std::uint8_t> bytes, const std::uint8_t* expected) {
    WhirlpoolState state;
    Whirlpool::Update(bytes.data(), std::uint64_t{bytes.size()} * 8, state);
    std::uint8_t digest[Whirlpool::DigestBytes];
    Whirlpool::Finalize(state, digest);
    return std::memcmp(digest, expected, Whirlpool::DigestBytes) == 0;
}

}  // namespace

// A digest of any length other than DigestBytes is left out and its flag set to 0, so
// onIndexReceived then checks the CRC alone. The result is 5 bytes without a digest and 69 with
// one.
std::vector<std::uint8_t> DornWorkerTask::makeIndexPayload(std::int32_t crc,
                                                           std::span<const std::uint8_t> digest) {
    std::vector<std::uint8_t> payload;
    PutInt(payload, crc);
    const bool hasDigest = digest.size() == Whirlpool::DigestBytes;
    payload.push_back(hasDigest ? 1 : 0);
    if (hasDigest) payload.insert(payload.end(), digest.begin(), digest.end());
    return payload;
}

// onGroupReceived reads this back by fixed offsets: file count at 0, kind at 4, HTTP flag at 5,
// CRC at 6, flags at 10, digest at 11. Change the two together, along with GroupHead.
std::vector<std::uint8_t> DornWorkerTask::makeGroupPayload(std::int32_t fileCount,
                                                           std::uint8_t kind, bool http,
                                                           std::int32_t crc, bool keepPacked,
                                                           std::span<const std::uint8_t> digest) {
    std::vector<std::uint8_t> payload;
    PutInt(payload, fileCount);
    payload.push_back(kind);
    payload.push_back(http ? 1 : 0);
    PutInt(payload, crc);
    const bool hasDigest = digest.size() == Whirlpool::DigestBytes;
    payload.push_back(static_cast<std::uint8_t>((keepPacked ? PayloadKeepPacked : 0) |
                                                (hasDigest ? PayloadDigest : 0)));
    if (hasDigest) payload.insert(payload.end(), digest.begin(), digest.end());
    return payload;
}

// Checks run from CRC to digest to decoding, and the first failure ends the call. Each way out
// sends one reply for the archive. The response's capacity, not its position, is taken as its
// length.
void DornWorkerTask::onIndexReceived(std::int32_t archive, const std::shared_ptr<Buffer>& response,
                                     const std::vector<std::uint8_t>& payload) {
    const std::span<const std::uint8_t> bytes(response->data(), response->capacity());
    if (payload.size() < IndexHead) {
        replyIndex(archive, StatusIndexNotSent, {});
        return;
    }
    // Covers the whole response, since an index carries no version bytes behind its container as a
    // group does.
    if (Crc32(bytes.data(), bytes.size()) != static_cast<std::uint32_t>(GetInt(payload.data()))) {
        replyIndex(archive, StatusCrc, {});
        return;
    }
    // Counted once the CRC holds, so an index that then fails its digest or does not decode is
    // still in the total.
    m_indexBytes += static_cast<std::int32_t>(bytes.size());
    // The size test stands before DigestMatches so that the comparison cannot read past the
    // payload's end.
    if (payload[4] == 1 && payload.size() >= IndexHead + Whirlpool::DigestBytes &&
        !DigestMatches(bytes, payload.data() + IndexHead)) {
        replyIndex(archive, StatusDigest, {});
        return;
    }
    std::shared_ptr<Buffer> decoded;
    if (Container::decompress(bytes, m_settings.limits, decoded) != ContainerStatus::Ok) {
        replyIndex(archive, StatusIndexNotSent, {});
        return;
    }
    replyIndex(archive, StatusOk, {decoded->data(), decoded->capacity()});
}

// Several files become a chunk layout, a single image is packed, and other single files are copied
// as decoded. out is written only after decoding and layout have succeeded.
bool DornWorkerTask::unpackGroup(std::span<const std::uint8_t> container, std::int32_t fileCount,
                                 std::uint8_t kind, std::vector<std::uint8_t>& out) const {
    std::shared_ptr<Buffer> decoded;
    if (Container::decompress(container, m_settings.limits, decoded) != ContainerStatus::Ok) {
        return false;
    }
    const std::span<const std::uint8_t> data(decoded->data(), decoded->capacity());
    // Zero and negative counts take the single-file branches, so the cast to unsigned below sees
    // only values from 2 up.
    if (fileCount > 1) {
        std::shared_ptr<Buffer> layout;
        if (!groupToChunkLayout(data, static_cast<std::uint32_t>(fileCount), layout)) return false;
        out.assign(layout->data(), layout->data() + layout->capacity());
    } else if (kind == ImageKind) {
        // Only single images are packed: a laid-out group is no image list.
        out = packImageGroup(data);
    } else {
        out.assign(data.begin(), data.end());
    }
    return true;
}

// Checks a group as onIndexReceived does an index, then picks what to send: a prefetch gets one
// stored form, an urgent request the stored form and the unpacked one. Each way out sends one
// reply.
void DornWorkerTask::onGroupReceived(std::int32_t archive, std::int32_t group,
                                     const std::shared_ptr<Buffer>& response,
                                     const std::vector<std::uint8_t>& payload, bool urgent) {
    const std::span<const std::uint8_t> received(response->data(), response->capacity());
    // Too short to hold the version behind a container: answered, so the
    // worker's request does not stay in flight.
    if (received.size() < 3 || payload.size() < GroupHead) {
        replyGroup(archive, group, urgent, StatusUndecodable);
        return;
    }
    // The length test above leaves at least one container byte. A response of 102 bytes gives a
    // container of 100.
    const std::span<const std::uint8_t> container = received.first(received.size() - VersionBytes);
    const std::int32_t fileCount = GetInt(payload.data());
    const std::uint8_t kind = payload[4];
    const std::int32_t crc = GetInt(payload.data() + 6);
    const std::uint8_t flags = payload[10];
    const bool keepPacked = (flags & PayloadKeepPacked) != 0;
    if (Crc32(container.data(), container.size()) != static_cast<std::uint32_t>(crc)) {
        replyGroup(archive, group, urgent, StatusCrc);
        return;
    }
    m_groupBytes += static_cast<std::int32_t>(received.size());
    if ((flags & PayloadDigest) != 0 && payload.size() >= GroupHead + Whirlpool::DigestBytes &&
        !DigestMatches(container, payload.data() + GroupHead)) {
        replyGroup(archive, group, urgent, StatusDigest);
        return;
    }
    // A packed prefetch goes out with its version bytes and is not decoded here, so StatusOk then
    // says only that the CRC, and the digest if one was given, matched.
    if (!urgent && keepPacked) {
        replyGroup(archive, group, urgent, StatusOk, received);
        return;
    }
    std::vector<std::uint8_t> unpacked;
    if (!unpackGroup(container, fileCount, kind, unpacked)) {
        replyGroup(archive, group, urgent, StatusUndecodable);
        return;
    }
    if (!urgent) {
        replyGroup(archive, group, urgent, StatusOk, unpacked);
        return;
    }
    // A single image always keeps its packed pixels.
    const bool storeReceived = keepPacked && !(kind == ImageKind && fileCount <= 1);
    // With keepPacked, kind ImageKind and one file, both blocks hold the same packed image; with
    // four files the stored block is the response as received and the second the chunk layout.
    replyGroup(archive, group, urgent, StatusOk,
               storeReceived ? received : std::span<const std::uint8_t>(unpacked), &unpacked);
}

// Rewinds so that the handler starts at the type byte. Once posted, the reply may be read on the
// draining thread, so it must be complete by then.
void DornWorkerTask::post(const std::shared_ptr<Buffer>& reply) {
    reply->setPosition(0);
    PostToScheduler(reply);
}

void DornWorkerTask::replyConnection(std::int32_t attempts, std::int32_t status) {
    std::shared_ptr<Buffer> reply = allocatePooledBuffer(9);
    reply->writeByte(ReplyConnection);
    reply->writeInt(attempts);
    reply->writeInt(status);
    post(reply);
}

// The size must be cut before the allocation and the length field, which both use it: 65535 bytes
// pass, 65536 go out as length 0.
void DornWorkerTask::replyBytes(std::uint8_t type, std::span<const std::uint8_t> bytes) {
    // The length travels in 16 bits: a larger index cannot be handed on and
    // is answered as none.
    if (bytes.size() > 0xFFFF) bytes = {};
    std::shared_ptr<Buffer> reply = allocatePooledBuffer(3 + bytes.size());
    reply->writeByte(type);
    reply->writeShort(static_cast<int>(bytes.size()));
    reply->appendBytes(bytes.data(), bytes.size());
    post(reply);
}

// data counts only with StatusOk. A failure is 3 bytes long; 100 bytes of index make a reply of
// 107.
void DornWorkerTask::replyIndex(std::int32_t archive, std::uint8_t status,
                                std::span<const std::uint8_t> data) {
    const bool withData = status == StatusOk;
    std::shared_ptr<Buffer> reply = allocatePooledBuffer(3 + (withData ? 4 + data.size() : 0));
    reply->writeByte(ReplyArchiveIndex);
    reply->writeByte(archive);
    reply->writeByte(status);
    if (withData) {
        reply->writeInt(static_cast<std::int32_t>(data.size()));
        reply->appendBytes(data.data(), data.size());
    }
    post(reply);
}

// The unpacked pointer, not its length, decides whether a second block follows: an empty vector
// still writes a length of 0, a null pointer writes nothing.
void DornWorkerTask::replyGroup(std::int32_t archive, std::int32_t group, bool urgent,
                                std::uint8_t status, std::span<const std::uint8_t> stored,
                                const std::vector<std::uint8_t>* unpacked) {
    const bool withData = status == StatusOk;
    // The fixed part is type, archive, group (4 bytes), urgent and status. With 100 stored and 300
    // unpacked bytes the reply takes 8 + 104 + 304 = 416, and this sum must match the writes
    // below.
    std::uint64_t size = 8;
    if (withData) size += 4 + stored.size();
    if (withData && unpacked != nullptr) size += 4 + unpacked->size();
    std::shared_ptr<Buffer> reply = allocatePooledBuffer(size);
    reply->writeByte(ReplyGroup);
    reply->writeByte(archive);
    reply->writeInt(group);
    reply->writeByte(urgent ? 1 : 0);
    reply->writeByte(status);
    if (withData) {
        reply->writeInt(static_cast<std::int32_t>(stored.size()));
        reply->appendBytes(stored.data(), stored.size());
        if (unpacked != nullptr) {
            reply->writeInt(static_cast<std::int32_t>(unpacked->size()));
            reply->appendBytes(unpacked->data(), unpacked->size());
        }
    }
    post(reply);
}

}  // namespace mrth::tarnwick
