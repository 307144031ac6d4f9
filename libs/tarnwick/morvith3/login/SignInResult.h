#pragma once
// The login code's reading of the platform services' sign-in result: its
// code, a three-way state of it, and its reset. Without platform services
// every reading answers as a failure, the same wherever the login asks.
// Logic thread.

#include <cstdint>

namespace mrth {
class PlatformServices;
}

namespace mrth::tarnwick {

class SignInResult {
public:
    // code() without platform services.
    static constexpr std::int32_t NoServicesCode = -1;
    // The code that state() tells apart from the other failures.
    static constexpr std::int32_t DistinctFailureCode = 1402;

    // state() answers.
    static constexpr std::int32_t TokenHeld = 1;
    static constexpr std::int32_t StillWaiting = 0;
    static constexpr std::int32_t DistinctFailure = -2;
    static constexpr std::int32_t Failed = -1;

    // services may be null; it must outlive the wrapper.
    explicit SignInResult(PlatformServices* services) : m_services(services) {}

    std::int32_t code() const;
    // TokenHeld when the result carries a text; otherwise StillWaiting for
    // the waiting code, DistinctFailure for DistinctFailureCode and Failed
    // for any other code or without platform services.
    std::int32_t state() const;
    // The result's code becomes code and its text empty; nothing without
    // platform services.
    void reset(std::int32_t code);

private:
    PlatformServices* m_services;
};

}  // namespace mrth::tarnwick
