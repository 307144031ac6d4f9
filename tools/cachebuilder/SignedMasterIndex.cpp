/*
 * Builds a master index container in three steps: the entries are serialised behind a count byte,
 * a digest of those bytes is turned into a block, signed or bare, and both are wrapped in a type
 * and length header. MasterEntryFor prepares an entry from an index container, and the two
 * BuildSignedMasterIndex overloads differ in the key they use and in how they treat a failure.
 */
#include "cachebuilder/SignedMasterIndex.h"

#include <algorithm>
#include <cstdlib>

#include "cachebuilder/ByteWriter.h"
#include "core/Crc32.h"
#include "core/Whirlpool.h"
#include "tarnwick/morvith3/net/RsaPublicKey.h"

namespace mrth::test {
namespace {

// A 1024-bit key made for this project's tests.
constexpr const char* MasterTestKeyPrivateExponent =
    "742923128753913631283005195855153001043193400217602016844679471622045341"
    "480366534344332933782730464535205068365438706579849966321780336195011203"
    "764345337084250956745613762699542574298117734493875270228558137957710198"
    "221261152400799702940876910436037248801602694718125996803681530226902094"
    "0209623596687695873";

// signingKey null: the bare digest block.
std::vector<std::uint8_t> BuildMasterContainer(const std::vector<SignedMasterEntry>& entries,
                                               const tarnwick::RsaPublicKey* signingKey) {
    ByteWriter out;
    // The count is a single byte, so at most 255 entries fit. Each entry takes 4 * 4 + 64 = 80
    // bytes.
    out.u8(static_cast<std::uint8_t>(entries.size()));
    for (const SignedMasterEntry& entry : entries) {
        out.u32(entry.crc);
        out.u32(static_cast<std::uint32_t>(entry.version));
        out.u32(static_cast<std::uint32_t>(entry.groupBound));
        out.u32(static_cast<std::uint32_t>(entry.extra));
        out.bytes(entry.digest);
    }
    std::vector<std::uint8_t> body = out.take();
    // The signed block: a leading 1 (so the number keeps all 65 bytes),
    // then the digest of the count byte and the entries.
    std::vector<std::uint8_t> block(1, 1);
    // Taken before the block is appended, so it covers neither the block nor the container header.
    const auto digest = WhirlpoolOf(body);
    block.insert(block.end(), digest.begin(), digest.end());
    if (signingKey != nullptr) {
        // The private exponent in the public key's place signs.
        std::vector<std::uint8_t> signedBlock;
        // The block is a 513-bit number, and the public exponent can only recover it if the
        // modulus is larger than that number.
        if (!signingKey->encrypt(block, signedBlock)) return {};
        block = std::move(signedBlock);
    }
    body.insert(body.end(), block.begin(), block.end());

    ByteWriter container;
    container.u8(0);
    // The length includes the block but not these five header bytes. Two entries without a
    // signature give 1 + 160 + 65 = 226, in a container of 231 bytes.
    container.u32(static_cast<std::uint32_t>(body.size()));
    container.bytes(body);
    return container.take();
}

}  // namespace

// These two texts and the private exponent above form one key pair and have to be changed
// together.
const char* const MasterTestKeyExponent = "65537";
const char* const MasterTestKeyModulus =
    "112993625177872447559513370899882019562236634648551829607681036276848423"
    "171498680810685884152515215721150463136379105391328909823231649786986422"
    "049440474276311147627633046699541742892553031315974378889008201938549377"
    "289181298913028065289867847953030843469759780412075542313734856500831939"
    "897162014228555693121";

std::array<std::uint8_t, 64> WhirlpoolOf(std::span<const std::uint8_t> bytes) {
    WhirlpoolState state;
    // Update takes its length in bits, hence the factor 8.
    Whirlpool::Update(bytes.data(), std::uint64_t{8} * bytes.size(), state);
    std::uint8_t digest[Whirlpool::DigestBytes];
    Whirlpool::Finalize(state, digest);
    std::array<std::uint8_t, 64> out{};
    std::copy(std::begin(digest), std::end(digest), out.begin());
    return out;
}

// CRC and digest are taken over the same bytes, the whole container as passed in, so any later
// change to it needs a new entry. The extra value stays 0.
SignedMasterEntry MasterEntryFor(std::span<const std::uint8_t> indexContainer, std::int32_t version,
                                 std::int32_t groupBound) {
    SignedMasterEntry entry;
    entry.crc = Crc32(indexContainer.data(), indexContainer.size());
    entry.version = version;
    entry.groupBound = groupBound;
    entry.digest = WhirlpoolOf(indexContainer);
    return entry;
}

std::vector<std::uint8_t> BuildSignedMasterIndex(const std::vector<SignedMasterEntry>& entries,
                                                 MasterSignature signature) {
    if (signature == MasterSignature::None) return BuildMasterContainer(entries, nullptr);
    const auto key =
        tarnwick::RsaPublicKey::fromDecimal(MasterTestKeyPrivateExponent, MasterTestKeyModulus);
    // The key is built in, so a failure here is a broken program and not a test result. The
    // overload below returns an empty vector instead, because its key comes from the caller.
    if (!key) std::abort();
    std::vector<std::uint8_t> container = BuildMasterContainer(entries, key.get());
    if (container.empty()) std::abort();
    return container;
}

std::vector<std::uint8_t> BuildSignedMasterIndex(const std::vector<SignedMasterEntry>& entries,
                                                 std::string_view privateExponentHex,
                                                 std::string_view modulusHex) {
    const auto key = tarnwick::RsaPublicKey::fromHex(privateExponentHex, modulusHex);
    if (!key) return {};
    return BuildMasterContainer(entries, key.get());
}

}  // namespace mrth::test
