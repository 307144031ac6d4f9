#pragma once
// The three answers of every asynchronous cache operation. Each is one object
// with static lifetime; answers are compared by identity.

namespace mrth::tarnwick {

class CacheResult {
public:
    static const CacheResult NotFound;  // does not exist, or can never be decoded
    static const CacheResult Pending;   // requested, or not decodable yet: ask again later
    static const CacheResult Ready;     // present and returned

    CacheResult(const CacheResult&) = delete;
    CacheResult& operator=(const CacheResult&) = delete;

    const char* name() const { return m_name; }

    friend bool operator==(const CacheResult& a, const CacheResult& b) { return &a == &b; }

private:
    explicit constexpr CacheResult(const char* name) : m_name(name) {}

    const char* m_name;
};

}  // namespace mrth::tarnwick
