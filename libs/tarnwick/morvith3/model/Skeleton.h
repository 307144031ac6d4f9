#pragma once
// The transforms a frame animation moves a model by: per transform a type
// and the labels of the vertex (or, for alpha, face) groups it moves. Its
// bone set, when the file carries bones, is decoded by the skeletal
// animation code through boneSetDecoder(). Immutable once decoded; shared by
// the frames that name it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace mrth::tarnwick {

class AnimBoneSet;

class Skeleton {
public:
    // Decodes the bones after the bone count: null when there are none to keep.
    using BoneSetDecoder = std::shared_ptr<AnimBoneSet> (*)(std::span<const std::uint8_t> rest,
                                                            std::int32_t boneCount);
    // The installed bone decoder; none (no bone set) until skeletal animation
    // installs one.
    static void installBoneSetDecoder(BoneSetDecoder decoder);

    // A whole skeleton file; false with the reason in error when it is
    // truncated.
    [[nodiscard]] bool decode(std::int32_t id, std::span<const std::uint8_t> file,
                              std::string& error);

    std::int32_t m_id = 0;
    std::int32_t m_transformCount = 0;
    std::vector<std::int32_t> m_types;
    std::vector<std::vector<std::int32_t>> m_labels;
    std::shared_ptr<AnimBoneSet> m_bones;
};

}  // namespace mrth::tarnwick
