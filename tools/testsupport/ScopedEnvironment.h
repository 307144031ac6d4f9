#pragma once
// Environment variables changed for a scope and put back afterwards (tests
// of code that reads HOME and the XDG folders). Not for tests with threads.

#include <optional>
#include <string>
#include <vector>

namespace mrth::test {

class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    // One variable set for the scope.
    ScopedEnvironment(const std::string& name, const std::string& value) { Set(name, value); }
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void Set(const std::string& name, const std::string& value);
    // HOME and the XDG cache, data and config folders below folder.
    void SetHome(const std::string& folder);
    void Unset(const std::string& name);

private:
    void Remember(const std::string& name);

    struct Saved {
        std::string name;
        std::optional<std::string> value;
    };
    std::vector<Saved> m_saved;
};

}  // namespace mrth::test
