#pragma once
// One frame of a frame animation: for each skeleton transform it uses, in
// ascending order, three values; skipped origins that a later transform
// turns or scales about are inserted with zeros. An empty slot has count -1.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace mrth::tarnwick {

class Skeleton;

class AnimFrame {
public:
    // A whole frame file of this skeleton. False, the slot left empty, with
    // the reason in error when the file is truncated or names transforms the
    // skeleton lacks.
    [[nodiscard]] bool decode(std::span<const std::uint8_t> file,
                              std::shared_ptr<const Skeleton> skeleton, std::string& error);

    bool empty() const { return m_transformCount < 0; }

    std::shared_ptr<const Skeleton> m_skeleton;
    std::int32_t m_transformCount = -1;
    std::vector<std::int32_t> m_transforms;
    std::vector<std::int32_t> m_dx;
    std::vector<std::int32_t> m_dy;
    std::vector<std::int32_t> m_dz;
    bool m_hasAlpha = false;
};

}  // namespace mrth::tarnwick
