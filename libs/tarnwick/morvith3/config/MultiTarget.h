#pragma once
// The targets of a multi-location or multi-character: a definition that
// shows as another one, chosen by the value of a variable bit or, without
// one, of a player variable. The last target is the default.
//
// Record payloads (opcodes 77 and 106; 92 and 118 with a default):
//   varbit (2), varp (2), [default (2)], count (1), count + 1 targets (2)
// 65535 reads as -1 in every field. The list gets count + 2 entries: the
// targets, then the default (-1 without one).

#include <cstdint>
#include <memory>
#include <vector>

namespace mrth::tarnwick {

class Buffer;

struct MultiTarget {
    std::vector<std::int32_t> m_ids;
    std::int32_t m_varbit = -1;
    std::int32_t m_varp = -1;

    enum class Default { None, Read };
    // False when the targets are more than the bytes left.
    [[nodiscard]] bool decode(Buffer& buffer, Default withDefault);

    bool empty() const { return m_ids.empty(); }
    // The variable's value: the varbit's, else the varp's, else -1.
    std::int32_t selectorValue() const;
    // m_ids[index] for 0 <= index < n - 1, else the default (the last
    // entry); -1 when there are no targets.
    std::int32_t targetAt(std::int32_t index) const;
    std::int32_t target() const { return targetAt(selectorValue()); }
};

// The definition a target id names through its getter; empty for -1.
template <class T>
std::shared_ptr<const T> targetDefinition(std::int32_t target,
                                          std::shared_ptr<const T> (*get)(std::int32_t)) {
    return target == -1 ? nullptr : get(target);
}

// What a multi-definition shows: the target's definition when it has
// transforms and the target is not -1, else the definition itself.
template <class T>
std::shared_ptr<const T> resolveTarget(const T& self, std::int32_t target,
                                       std::shared_ptr<const T> (*get)(std::int32_t)) {
    if (!self.m_transforms.empty() && target != -1) return get(target);
    return self.shared_from_this();
}

}  // namespace mrth::tarnwick
