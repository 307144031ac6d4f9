#include "tarnwick/morvith3/model/Skeleton.h"

namespace mrth::tarnwick {
namespace {

Skeleton::BoneSetDecoder s_boneSetDecoder = nullptr;

}  // namespace

void Skeleton::installBoneSetDecoder(BoneSetDecoder decoder) {
    s_boneSetDecoder = decoder;
}

bool Skeleton::decode(std::int32_t id, std::span<const std::uint8_t> file, std::string& error) {
    m_id = id;
    if (file.empty()) {
        error = "skeleton without data";
        return false;
    }
    const std::size_t count = file[0];
    std::size_t at = 1;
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
    if (at == file.size()) return true;
    if (file.size() - at < 2) {
        error = "skeleton truncated in its bone count";
        return false;
    }
    const std::int32_t boneCount = file[at] << 8 | file[at + 1];
    at += 2;
    if (boneCount > 0 && s_boneSetDecoder != nullptr)
        m_bones = s_boneSetDecoder(file.subspan(at), boneCount);
    return true;
}

}  // namespace mrth::tarnwick
