#include "core/SystemRandom.h"

#include <array>
#include <exception>
#include <mutex>
#include <utility>

#include "core/Clock.h"
#include "platform/os/OsRandom.h"

namespace mrth {
namespace {

class OsRandomWordSource final : public RandomWordSource {
public:
    bool NextWord(std::uint32_t& word) override { return os::FillRandomBytes(&word, sizeof word); }
};

// Guards the instance; held while a thread seeds, so a replacement never
// destroys a source in use. Seeding happens once per thread.
std::mutex g_instanceLock;
std::unique_ptr<SystemRandom> g_instance;

// The last resort when the system source fails and the random device cannot
// be opened either: still different per thread and per run.
std::uint32_t LastResortWord(const void* threadState, std::uint32_t index) {
    const auto mixed = NowNanoseconds() ^ reinterpret_cast<std::uintptr_t>(threadState) ^
                       (std::uint64_t{index} * 0x9E3779B97F4A7C15ull);
    return static_cast<std::uint32_t>(mixed ^ (mixed >> 32));
}

}  // namespace

std::unique_ptr<RandomWordSource> CreateSystemRandomWordSource() {
    return std::make_unique<OsRandomWordSource>();
}

void SystemRandom::Create(std::unique_ptr<RandomWordSource> source) {
    if (!source) source = CreateSystemRandomWordSource();
    std::unique_ptr<SystemRandom> made(new SystemRandom(std::move(source)));
    std::unique_ptr<SystemRandom> replaced;
    {
        const std::lock_guard<std::mutex> guard(g_instanceLock);
        replaced = std::exchange(g_instance, std::move(made));
    }
}

SystemRandom::ThreadState& SystemRandom::GetFallbackDistribution() {
    thread_local ThreadState state;
    return state;
}

void SystemRandom::Seed(ThreadState& state) {
    std::array<std::uint32_t, 4> seed{};
    {
        const std::lock_guard<std::mutex> guard(g_instanceLock);
        if (!g_instance) g_instance.reset(new SystemRandom(CreateSystemRandomWordSource()));
        std::unique_ptr<std::random_device> device;  // opened only when needed
        bool deviceFailed = false;
        for (std::uint32_t i = 0; i < seed.size(); ++i) {
            if (g_instance->m_source->NextWord(seed[i])) continue;
            if (!device && !deviceFailed) {
                try {
                    device = std::make_unique<std::random_device>();
                } catch (const std::exception&) {
                    deviceFailed = true;
                }
            }
            seed[i] = device ? static_cast<std::uint32_t>(state.fallback(*device))
                             : LastResortWord(&state, i);
        }
    }
    state.generator = std::make_unique<IsaacRandom>();
    state.generator->Init(seed);
}

std::uint32_t SystemRandom::NextInt(ThreadState& state) {
    if (!state.generator) Seed(state);
    return state.generator->Next();
}

}  // namespace mrth
