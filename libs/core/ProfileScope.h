#pragma once
// A named profiling scope: where a profiler would attribute time. Units
// declare theirs as static objects; no profiler is attached, so a scope
// keeps neither text and nothing reads it after it is made.

#include <string>
#include <string_view>

namespace mrth {

class ProfileScope {
public:
    // The texts are not kept (nor copied: nothing is allocated).
    ProfileScope(std::string_view category, std::string_view name);

    const std::string& category() const { return m_category; }
    const std::string& name() const { return m_name; }

private:
    std::string m_category;
    std::string m_name;
};

}  // namespace mrth
