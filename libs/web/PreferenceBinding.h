#pragma once
// The numeric-id access to one item that client scripts use: values and
// ranges as 32-bit integers, whatever the item's kind.
//
//   variant  setInt(v)                     getInt          getRange
//   Bool     set(v == 1)                   0 or 1          0, 1
//   Int      set(v) (clamped when ranged)  the value       the item's, else -1, -1, false
//   Choice   set(v) for 0 <= v <= 2 only   the value       0, 2
//   Float    set(v * 0.01)                 value * 100     min, max * 100, else -1, -1, false
// Float values round half away from zero, saturating at the 32-bit limits
// (a NaN reads 0). setInt notifies the item's callback.

#include <cstdint>

#include "web/PreferenceKinds.h"

namespace mrth::tarnwick {

class PreferenceBinding {
public:
    explicit PreferenceBinding(std::int32_t id) : m_id(id) {}
    virtual ~PreferenceBinding() = default;
    PreferenceBinding(const PreferenceBinding&) = delete;
    PreferenceBinding& operator=(const PreferenceBinding&) = delete;

    virtual void setInt(std::int32_t value) = 0;
    virtual std::int32_t getInt() = 0;
    virtual bool getRange(std::int32_t& min, std::int32_t& max) = 0;

    std::int32_t id() const { return m_id; }

private:
    std::int32_t m_id;
};

class BoolBinding final : public PreferenceBinding {
public:
    BoolBinding(std::int32_t id, TypedPreference<bool>& item)
        : PreferenceBinding(id), m_item(item) {}
    void setInt(std::int32_t value) override;
    std::int32_t getInt() override;
    bool getRange(std::int32_t& min, std::int32_t& max) override;

private:
    TypedPreference<bool>& m_item;
};

// For plain and ranged integer items.
class IntBinding final : public PreferenceBinding {
public:
    IntBinding(std::int32_t id, TypedPreference<std::int32_t>& item)
        : PreferenceBinding(id), m_item(item) {}
    void setInt(std::int32_t value) override;
    std::int32_t getInt() override;
    bool getRange(std::int32_t& min, std::int32_t& max) override;

private:
    TypedPreference<std::int32_t>& m_item;
};

class ChoiceBinding final : public PreferenceBinding {
public:
    ChoiceBinding(std::int32_t id, ChoicePreference& item) : PreferenceBinding(id), m_item(item) {}
    void setInt(std::int32_t value) override;
    std::int32_t getInt() override;
    bool getRange(std::int32_t& min, std::int32_t& max) override;

private:
    ChoicePreference& m_item;
};

class FloatBinding final : public PreferenceBinding {
public:
    FloatBinding(std::int32_t id, TypedPreference<float>& item)
        : PreferenceBinding(id), m_item(item) {}
    void setInt(std::int32_t value) override;
    std::int32_t getInt() override;
    bool getRange(std::int32_t& min, std::int32_t& max) override;

private:
    TypedPreference<float>& m_item;
};

// value * 100, rounded half away from zero, saturated; NaN gives 0.
std::int32_t HundredthsOf(float value);

}  // namespace mrth::tarnwick
