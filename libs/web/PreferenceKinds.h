#pragma once
// The nine preference kinds: how each converts, formats, checks and clamps.
//
//   kind            value   file text            refused text
//   Bool            0/1     "0" / "1"            never ("true" or 1 is true)
//   Int             int32   decimal              never (leading integer, saturated)
//   RangedInt       int32   decimal              never; set clamps to [min, max]
//   Choice          int32   decimal              anything but 0, 1, 2
//   WindowMode      int32   decimal              anything but 1, 2
//   Float           float   "%f", zeros trimmed  never (no number gives 0)
//   RangedFloat     float   as Float             never; set clamps to [min, max]
//   String          text    the text             never
//   Blob            bytes   base64               a text that does not decode

#include <cstdint>
#include <string>
#include <vector>

#include "web/TypedPreference.h"

namespace mrth::tarnwick {

// Reads a leading decimal integer: white space skipped, an optional sign,
// base 10; no digits give 0 and a number past the 32-bit limits gives the
// nearest limit.
std::int32_t ParseLeadingInt(std::string_view text);

class BoolPreference : public TypedPreference<bool> {
public:
    BoolPreference(PreferenceSet& owner, const char* name, std::int32_t flags, bool defaultValue)
        : TypedPreference(owner, name, flags, defaultValue) {}
    bool getRange(bool& min, bool& max) const override;

protected:
    std::string formatValue(const bool& value) const override;
    bool convert(std::string_view text, bool& out) const override;
};

class IntPreference : public TypedPreference<std::int32_t> {
public:
    IntPreference(PreferenceSet& owner, const char* name, std::int32_t flags,
                  std::int32_t defaultValue)
        : TypedPreference(owner, name, flags, defaultValue) {}

protected:
    std::string formatValue(const std::int32_t& value) const override;
    bool convert(std::string_view text, std::int32_t& out) const override;
};

class RangedIntPreference : public IntPreference {
public:
    RangedIntPreference(PreferenceSet& owner, const char* name, std::int32_t flags,
                        std::int32_t defaultValue, std::int32_t min, std::int32_t max)
        : IntPreference(owner, name, flags, defaultValue), m_min(min), m_max(max) {}
    bool validate(const std::int32_t& candidate) const override;
    bool getRange(std::int32_t& min, std::int32_t& max) const override;

protected:
    std::int32_t clamp(const std::int32_t& value) const override;
    void appendRange(std::string& text, std::uint32_t colour) const override;

private:
    std::int32_t m_min;
    std::int32_t m_max;
};

class ChoicePreference : public IntPreference {
public:
    static constexpr std::int32_t MaxChoice = 2;
    using IntPreference::IntPreference;
    bool getRange(std::int32_t& min, std::int32_t& max) const override;

protected:
    bool convert(std::string_view text, std::int32_t& out) const override;
};

class WindowModePreference : public IntPreference {
public:
    using IntPreference::IntPreference;
    bool getRange(std::int32_t& min, std::int32_t& max) const override;

protected:
    bool convert(std::string_view text, std::int32_t& out) const override;
};

class FloatPreference : public TypedPreference<float> {
public:
    FloatPreference(PreferenceSet& owner, const char* name, std::int32_t flags, float defaultValue)
        : TypedPreference(owner, name, flags, defaultValue) {}

protected:
    std::string formatValue(const float& value) const override;
    bool convert(std::string_view text, float& out) const override;
};

class RangedFloatPreference : public FloatPreference {
public:
    RangedFloatPreference(PreferenceSet& owner, const char* name, std::int32_t flags,
                          float defaultValue, float min, float max)
        : FloatPreference(owner, name, flags, defaultValue), m_min(min), m_max(max) {}
    bool validate(const float& candidate) const override;
    bool getRange(float& min, float& max) const override;

protected:
    float clamp(const float& value) const override;
    void appendRange(std::string& text, std::uint32_t colour) const override;

private:
    float m_min;
    float m_max;
};

class StringPreference : public TypedPreference<std::string> {
public:
    StringPreference(PreferenceSet& owner, const char* name, std::int32_t flags,
                     std::string defaultValue)
        : TypedPreference(owner, name, flags, std::move(defaultValue)) {}

protected:
    std::string formatValue(const std::string& value) const override;
    bool convert(std::string_view text, std::string& out) const override;
};

class BlobPreference : public TypedPreference<std::vector<std::uint8_t>> {
public:
    BlobPreference(PreferenceSet& owner, const char* name, std::int32_t flags,
                   std::vector<std::uint8_t> defaultValue = {})
        : TypedPreference(owner, name, flags, std::move(defaultValue)) {}

protected:
    std::string formatValue(const std::vector<std::uint8_t>& value) const override;
    bool convert(std::string_view text, std::vector<std::uint8_t>& out) const override;
};

}  // namespace mrth::tarnwick
