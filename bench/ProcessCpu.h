#pragma once
// The CPU time of the whole process beside a benchmark's real time: a
// hand-off between two threads costs CPU on both sides (a waiter that spins
// burns it while the other side works), and Google Benchmark's CPU time is
// the measuring thread's alone. Made just before the timed loop, reported
// just after it:
//   cpu_all_ns  CPU nanoseconds of every thread per iteration;
//   cores       CPU seconds of every thread per second of real time.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdint>

namespace mrth::bench {

inline std::uint64_t ProcessCpuNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(now.tv_nsec);
}

class ProcessCpu {
public:
    explicit ProcessCpu(benchmark::State& state)
        : m_state(state),
          m_cpu(ProcessCpuNanoseconds()),
          m_wall(std::chrono::steady_clock::now()) {}
    ProcessCpu(const ProcessCpu&) = delete;
    ProcessCpu& operator=(const ProcessCpu&) = delete;

    void Report() {
        const double cpu = static_cast<double>(ProcessCpuNanoseconds() - m_cpu);
        const double wall = static_cast<double>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now() - m_wall)
                .count());
        m_state.counters["cpu_all_ns"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
        if (wall > 0) m_state.counters["cores"] = cpu / wall;
    }

private:
    benchmark::State& m_state;
    std::uint64_t m_cpu;
    std::chrono::steady_clock::time_point m_wall;
};

}  // namespace mrth::bench
