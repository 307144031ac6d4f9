#pragma once
// The transforms a frame or skeletal animation moves a model by: per
// transform a type and the labels of the vertex (or, for alpha, face) groups
// it moves, and the bones skeletal animations pose when the file carries
// them. Immutable once decoded (the bones' animated matrices aside); shared
// by the frames and animations that name it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace mrth::tarnwick {

class AnimBoneSet;

class Skeleton {
public:
    // A whole skeleton file; false with the reason in error when it is
    // truncated or its bone set is refused (a parent outside the set or on
    // a cycle).
    [[nodiscard]] bool decode(std::int32_t id, std::span<const std::uint8_t> file,
                              std::string& error);

    std::int32_t m_id = 0;
    std::int32_t m_transformCount = 0;
    std::vector<std::int32_t> m_types;
    std::vector<std::vector<std::int32_t>> m_labels;
    std::shared_ptr<AnimBoneSet> m_bones;  // null without bones
};

}  // namespace mrth::tarnwick
