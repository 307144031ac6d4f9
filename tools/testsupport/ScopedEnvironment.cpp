/*
 * Changes environment variables and stacks up what they held before, for the destructor to unwind.
 * Set and Unset call Remember ahead of the change, so each call adds an entry, even for a variable
 * saved earlier.
 */
#include "testsupport/ScopedEnvironment.h"

#include <cstdlib>

namespace mrth::test {

ScopedEnvironment::~ScopedEnvironment() {
    // Newest first, so a variable changed twice gets its first value back.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        // A variable that was unset is removed again, which differs from one that was set but
        // empty.
        if (it->value) {
            ::setenv(it->name.c_str(), it->value->c_str(), 1);
        } else {
            ::unsetenv(it->name.c_str());
        }
    }
}

void ScopedEnvironment::Remember(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    // The value is copied, because the pointer from getenv may not survive the coming change.
    m_saved.push_back({name, value != nullptr ? std::optional<std::string>(value) : std::nullopt});
}

void ScopedEnvironment::SetHome(const std::string& folder) {
    Set("HOME", folder);
    Set("XDG_CACHE_HOME", folder + "/cache");
    Set("XDG_DATA_HOME", folder + "/data");
    Set("XDG_CONFIG_HOME", folder + "/config");
}

void ScopedEnvironment::Set(const std::string& name, const std::string& value) {
    Remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnvironment::Unset(const std::string& name) {
    Remember(name);
    ::unsetenv(name.c_str());
}

}  // namespace mrth::test
