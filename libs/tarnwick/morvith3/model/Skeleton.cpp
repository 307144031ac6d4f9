/*
 * Parses a skeleton file in one forward pass: a count byte, that many type bytes, that many label
 * counts, the labels, then optionally a two-byte bone count and the bones. Each section's length
 * is checked before it is read, but a failure leaves earlier members filled.
 */
#include "tarnwick/morvith3/model/Skeleton.h"

#include "tarnwick/morvith3/model/AnimBoneSet.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

bool Skeleton::decode(std::int32_t id, std::span<const std::uint8_t> file, std::string& error) {
    m_id = id;
    if (file.empty()) {
        error = "skeleton without data";
        return false;
    }
    const std::size_t count = file[0];
    std::size_t at = 1;
    // Types and label counts take one byte per transform each. With count 2 and label counts 3 and
    // 1, types are bytes 1-2, counts 3-4, labels 5-8, and bones start at 9.
    if (file.size() - at < 2 * count) {
        error = "skeleton truncated in its types or label counts";
        return false;
    }
    m_transformCount = static_cast<std::int32_t>(count);
    m_types.assign(file.begin() + 1, file.begin() + 1 + static_cast<std::ptrdiff_t>(count));
    at += count;
    m_labels.assign(count, {});
    for (std::size_t t = 0; t < count; ++t) m_labels[t].resize(file[at + t]);
    at += count;
    for (std::vector<std::int32_t>& labels : m_labels) {
        if (file.size() - at < labels.size()) {
            error = "skeleton truncated in its labels";
            return false;
        }
        for (std::int32_t& label : labels) label = file[at++];
    }
    m_bones.reset();
    // A file ending here is valid and leaves m_bones null.
    if (at == file.size()) return true;
    if (file.size() - at < 2) {
        error = "skeleton truncated in its bone count";
        return false;
    }
    const std::int32_t boneCount = file[at] << 8 | file[at + 1];
    at += 2;
    if (boneCount == 0) return true;
    // A read-only view: the bone decoder only reads.
    Buffer rest(const_cast<std::uint8_t*>(file.data() + at), file.size() - at,
                Buffer::BorrowedBytes{});
    m_bones = AnimBoneSet::decode(rest, boneCount, error);
    return m_bones != nullptr;
}

}  // namespace mrth::tarnwick
