#pragma once
// The value, default, change callback and deferred value shared by every
// preference kind. All of it runs on the thread that owns the set.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "core/MonotonicTime.h"
#include "core/StringUtils.h"
#include "web/Preference.h"

namespace mrth::tarnwick {

enum class Notify { No, Yes };

template <typename T>
class TypedPreference : public Preference {
public:
    using Callback = std::function<void(const T&)>;

    TypedPreference(PreferenceSet& owner, const char* name, std::int32_t flags, T defaultValue)
        : Preference(owner, name, flags),
          m_value(defaultValue),
          m_default(std::move(defaultValue)) {}

    virtual const T& defaultValue() const { return m_default; }
    // Whether a candidate may be stored (no clamping).
    virtual bool validate(const T& /*candidate*/) const { return true; }

    // Stores the candidate when the clock reaches now + delayMs, unless set()
    // comes first. Ranged kinds refuse what lies outside the range instead of
    // clamping it. A later call replaces the waiting value and its time.
    virtual bool setDeferred(const T& candidate, std::uint64_t delayMs) {
        accessed();
        if (!validate(candidate)) return false;
        m_pending = candidate;
        m_due = GetMonotonicTimeMs() + delayMs;
        m_hasPending = true;
        return true;
    }

    // Ranged kinds clamp first. A valid candidate becomes the value, drops any
    // deferred one and marks the set changed (even when equal); the callback
    // runs when asked.
    virtual bool set(const T& candidate, Notify notification) {
        accessed();
        const T value = clamp(candidate);
        if (!validate(value)) return false;
        m_value = value;
        m_hasPending = false;
        changed();
        if (notification == Notify::Yes) notify();
        return true;
    }

    virtual const T& value() {
        accessed();
        return m_value;
    }
    // The inclusive range, for the kinds that have one.
    virtual bool getRange(T& /*min*/, T& /*max*/) const { return false; }

    void applyDue() override {
        if (!m_hasPending || GetMonotonicTimeMs() < m_due) return;
        m_value = std::move(m_pending);
        m_pending = T{};
        m_hasPending = false;
        changed();
    }

    bool parse(std::string_view text) override {
        accessed();
        T converted{};
        if (!convert(text, converted)) return false;
        return set(converted, Notify::Yes);
    }

    std::string format() override {
        accessed();
        return formatValue(m_value);
    }

    std::string describe(std::uint32_t colour) override {
        accessed();
        std::string text =
            MakeFormatted("%s <col=%06x>%s</col>", name(), colour, formatValue(m_value).c_str());
        appendRange(text, colour);
        return text;
    }

    void notify() override {
        if (m_callback) m_callback(m_value);
    }

    void setCallback(Callback callback) { m_callback = std::move(callback); }
    bool hasPending() const { return m_hasPending; }

protected:
    virtual std::string formatValue(const T& value) const = 0;
    // False when the kind refuses the text.
    virtual bool convert(std::string_view text, T& out) const = 0;
    virtual T clamp(const T& value) const { return value; }
    // Ranged kinds add " [min: ..., max: ...]".
    virtual void appendRange(std::string& /*text*/, std::uint32_t /*colour*/) const {}

    void appendRangeText(std::string& text, std::uint32_t colour, const T& min,
                         const T& max) const {
        text += MakeFormatted(" [min: <col=%06x>%s</col>, max: <col=%06x>%s</col>]", colour,
                              formatValue(min).c_str(), colour, formatValue(max).c_str());
    }

private:
    T m_value;
    T m_default;
    Callback m_callback;
    T m_pending{};
    std::uint64_t m_due = 0;  // GetMonotonicTimeMs time of the pending value
    bool m_hasPending = false;
};

}  // namespace mrth::tarnwick
