/*
 * Checks a signed container and only then unpacks its entries. The order is lengths, key,
 * signature, entries: the length checks keep the later reads in bounds, and no MasterIndex is made
 * until the signature has been dealt with. Each early return leaves its reason in status.
 */
#include "tarnwick/morvith3/cache/MasterIndex.h"

#include <algorithm>

#include "core/Whirlpool.h"
#include "tarnwick/morvith3/net/RsaPublicKey.h"
#include "core/BitMath.h"

namespace mrth::tarnwick {
namespace {

#if defined(MRTH_FUZZ_BUILD)
// The fuzz build takes every signature, so that the fuzzer reaches the body.
constexpr bool SignaturesForcedValid = true;
#else
constexpr bool SignaturesForcedValid = false;
#endif

}  // namespace

std::unique_ptr<MasterIndex> MasterIndex::decode(std::span<const std::uint8_t> container,
                                                 const RsaPublicKey* key, Status& status) {
    status = Status::Malformed;
    if (container.size() < HeaderBytes || container[0] != ContainerType) return nullptr;
    const std::uint64_t length = LoadBigEndian32(container.data() + 1);
    const std::uint64_t count = container[5];
    // The entries must lie within L, and L within what arrived.
    if (length < 1 + EntryBytes * count || 5 + length > container.size()) return nullptr;
    if (key == nullptr) {
        status = Status::NoKey;
        return nullptr;
    }

    // For two entries the block starts at byte 166 and runs to the end given by L; bytes past that
    // are ignored.
    const std::size_t signedStart = HeaderBytes + EntryBytes * count;
    const std::span<const std::uint8_t> block =
        container.subspan(signedStart, 5 + length - signedStart);
    std::vector<std::uint8_t> plain;
    // A failed exponentiation counts as zero: the check fails.
    if (!key->encrypt(block, plain)) plain.clear();

    WhirlpoolState state;
    // Update takes its length in bits: the count byte and two entries are 161 bytes, so 1288. The
    // type and L are not part of the digest.
    Whirlpool::Update(container.data() + 5, std::uint64_t{8} * (1 + EntryBytes * count), state);
    std::uint8_t digest[Whirlpool::DigestBytes];
    Whirlpool::Finalize(state, digest);
    const bool signedBody =
        plain.size() == SignedBytes && std::equal(plain.begin() + 1, plain.end(), digest);
    if (!signedBody && !SignaturesForcedValid) {
        status = Status::BadSignature;
        return nullptr;
    }

    auto index = std::unique_ptr<MasterIndex>(new MasterIndex);
    index->m_entries.resize(count);
    for (std::size_t j = 0; j < count; ++j) {
        const std::uint8_t* at = container.data() + HeaderBytes + EntryBytes * j;
        MasterIndexEntry& entry = index->m_entries[j];
        entry.m_crc = LoadBigEndian32(at);
        entry.m_version = static_cast<std::int32_t>(LoadBigEndian32(at + 4));
        entry.m_groupBound = static_cast<std::int32_t>(LoadBigEndian32(at + 8));
        entry.m_extra = static_cast<std::int32_t>(LoadBigEndian32(at + 12));
        std::copy_n(at + 16, entry.m_digest.size(), entry.m_digest.begin());
    }
    status = Status::Accepted;
    return index;
}

}  // namespace mrth::tarnwick
