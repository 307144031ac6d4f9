#pragma once
// Handlers of the typed variables: what storing one value of a variable
// does. Every handler keeps the value range that its base variable's
// definition allows: the integer range of the definition's value type, and
// none for a text or position type, for the kinds 27 and 28 and for a
// definition without a type. RecordingVarHandler records each value under
// the variable's id in its owner's store; BitFieldVarHandler
// (BitFieldVarHandler.h) splits a value into an index and a field.
// Logic thread only.

#include <cstdint>
#include <optional>

namespace mrth::tarnwick {

class TypedVarStore;
struct TypedVarDefinition;

struct VarValueRange {
    std::int64_t min = 0;
    std::int64_t max = 0;
    bool operator==(const VarValueRange&) const = default;
};

class VarHandler {
public:
    // The value-type kinds that have no range.
    static constexpr std::int32_t UnrangedKinds[] = {27, 28};

    explicit VarHandler(const TypedVarDefinition& base);
    virtual ~VarHandler() = default;
    VarHandler(const VarHandler&) = delete;
    VarHandler& operator=(const VarHandler&) = delete;

    virtual void store(std::int32_t value) = 0;
    const std::optional<VarValueRange>& valueRange() const { return m_range; }

private:
    std::optional<VarValueRange> m_range;
};

class RecordingVarHandler final : public VarHandler {
public:
    // owner outlives the handler.
    RecordingVarHandler(const TypedVarDefinition& base, TypedVarStore& owner);
    // The value, as an int, under the base variable's id.
    void store(std::int32_t value) override;

private:
    TypedVarStore& m_owner;
    const std::int32_t m_id;
};

}  // namespace mrth::tarnwick
