/*
 * Translates between the 32-bit integers of scripts and the typed items. Each binding keeps a
 * reference to its item, which must outlive it, and sets values with notification. The result of
 * set is dropped, so a script learns of a refused value only by reading it back.
 */
#include "web/PreferenceBinding.h"

#include <cmath>
#include <limits>

namespace mrth::tarnwick {

// Rounding matters because floats are seldom exact: 0.29f times 100 is slightly below 29, and a
// plain cast would give 28.
std::int32_t HundredthsOf(float value) {
    const double scaled = std::round(static_cast<double>(value) * 100.0);
    // Tested first: a NaN fails both limit comparisons below and would reach the cast.
    if (std::isnan(scaled)) return 0;
    // Out-of-range conversions would be undefined: a hand-edited file may hold any float.
    if (scaled >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (scaled <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(scaled);
}

void BoolBinding::setInt(std::int32_t value) {
    // Any number other than 1, such as 2 or -1, sets false.
    static_cast<void>(m_item.set(value == 1, Notify::Yes));
}

std::int32_t BoolBinding::getInt() {
    return m_item.value() ? 1 : 0;
}

bool BoolBinding::getRange(std::int32_t& min, std::int32_t& max) {
    bool low = false;
    bool high = true;
    const bool ranged = m_item.getRange(low, high);
    min = low ? 1 : 0;
    max = high ? 1 : 0;
    return ranged;
}

void IntBinding::setInt(std::int32_t value) {
    static_cast<void>(m_item.set(value, Notify::Yes));
}

std::int32_t IntBinding::getInt() {
    return m_item.value();
}

bool IntBinding::getRange(std::int32_t& min, std::int32_t& max) {
    if (m_item.getRange(min, max)) return true;
    min = -1;
    max = -1;
    return false;
}

void ChoiceBinding::setInt(std::int32_t value) {
    // ChoicePreference checks its limits when converting text, so numbers are checked here; 3 or
    // -1 is ignored and the item keeps its value.
    if (value >= 0 && value <= ChoicePreference::MaxChoice)
        static_cast<void>(m_item.set(value, Notify::Yes));
}

std::int32_t ChoiceBinding::getInt() {
    return m_item.value();
}

bool ChoiceBinding::getRange(std::int32_t& min, std::int32_t& max) {
    min = 0;
    max = ChoicePreference::MaxChoice;
    return true;
}

void FloatBinding::setInt(std::int32_t value) {
    // 150 becomes 1.5, and getInt turns it back into 150.
    static_cast<void>(m_item.set(static_cast<float>(value * 0.01), Notify::Yes));
}

std::int32_t FloatBinding::getInt() {
    return HundredthsOf(m_item.value());
}

bool FloatBinding::getRange(std::int32_t& min, std::int32_t& max) {
    float low = 0.0f;
    float high = 0.0f;
    if (!m_item.getRange(low, high)) {
        min = -1;
        max = -1;
        return false;
    }
    min = HundredthsOf(low);
    max = HundredthsOf(high);
    return true;
}

}  // namespace mrth::tarnwick
