/*
 * Hands out sign-in attempts that read their state from, and count into, the one Counts struct of
 * the installed object. A test sets counts.nextState, lets the platform code run and then reads
 * the counters; because the state is read at the moment of the call, a change also reaches
 * attempts already made.
 */
#pragma once
// Sign-in steps for the platform tests: attempts whose state the test sets,
// counted as they are made, stepped and destroyed. Installed for the
// object's life.

#include <cstdint>
#include <memory>

#include "platform/SignInSteps.h"

namespace mrth::test {

class FakeSignInSteps final : public SignInSteps {
public:
    struct Counts {
        int made = 0;
        int updates = 0;
        int destroyed = 0;
        int webSteps = 0;
        std::int32_t lastKind = -1;
        std::int32_t lastLimit = -1;
        std::int32_t nextState = 1;
    };

    FakeSignInSteps() { InstallSignInSteps(this); }
    // Installs null, not what stood there before, so two of these objects must not overlap in
    // life.
    ~FakeSignInSteps() override { InstallSignInSteps(nullptr); }

    void updateWebSignIn(DefaultPlatformServices&) override { ++counts.webSteps; }
    std::unique_ptr<SteamSignInRequest> beginSteamSignIn(SteamPlatformServices&, std::int32_t kind,
                                                         std::int32_t attemptLimit) override {
        ++counts.made;
        counts.lastKind = kind;
        counts.lastLimit = attemptLimit;
        return std::make_unique<Request>(counts);
    }

    Counts counts;

private:
    // Holds a reference to the owner's counts and writes there even on destruction, so an attempt
    // must go before the FakeSignInSteps that made it.
    class Request final : public SteamSignInRequest {
    public:
        explicit Request(Counts& counts) : m_counts(counts) {}
        ~Request() override { ++m_counts.destroyed; }
        std::int32_t state() const override { return m_counts.nextState; }
        void update(SteamPlatformServices&) override { ++m_counts.updates; }

    private:
        Counts& m_counts;
    };
};

}  // namespace mrth::test
