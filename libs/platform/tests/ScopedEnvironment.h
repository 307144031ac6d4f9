/*
 * Captures a variable's previous state on construction and puts it back on destruction, so nested
 * scopes for one name unwind in reverse order.
 */
#pragma once
// Sets an environment variable for a scope and restores it after.

#include <cstdlib>
#include <string>

namespace mrth::test {

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : m_name(name) {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        // Copied before setenv runs, since that call may invalidate the pointer getenv returned.
        if (m_had) m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (m_had) {
            ::setenv(m_name, m_old.c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Only the pointer is kept, so the caller's name must outlive this object.
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

}  // namespace mrth::test
