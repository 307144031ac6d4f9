#pragma once
// The PCM player: the game's 22050 Hz sample stream, mixed as a tree of PCM
// streams in 256-frame blocks of 32-bit integers on its own periodic task
// ("PCMPlayer::PlayerTask", time-critical, 1 ms), with a priority pass every
// sixteenth of a second that admits at most 32 voices. DevicePCMPlayer
// feeds the blocks into the audio output's master bus.
//
// The format is set once before the player is made; the pass, the fill and
// every stream's fill and skip run on the task's thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tarnwick/morvith3/sound/pcm_player/PcmStream.h"

namespace mrth {
class WorkerTaskBase;
}

namespace mrth::tarnwick {

class PCMPlayer {
public:
    static constexpr std::int32_t PlayerRate = 22050;
    static constexpr std::int32_t BlockFrames = 256;
    static constexpr std::int32_t StreamBudget = 32;
    static constexpr std::int32_t Capacity = 3072;
    static constexpr std::int32_t PriorityLists = 8;
    static constexpr const char* TaskName = "PCMPlayer::PlayerTask";

    // The rate is always 22050 whatever is asked; stereo unless low memory.
    static void SetFormat(std::int32_t rate, bool stereo);
    // 0 until SetFormat.
    static std::int32_t SampleRate();
    static bool IsStereo();
    // The installed factory's player, sized and opened. Fatal while the
    // rate is still 0.
    static std::unique_ptr<PCMPlayer> Create();

    // Stops the task first.
    virtual ~PCMPlayer();
    PCMPlayer(const PCMPlayer&) = delete;
    PCMPlayer& operator=(const PCMPlayer&) = delete;

    // Any thread; the pump reads it once per call.
    virtual void SetPaused(bool paused) { m_paused.store(paused, std::memory_order_release); }
    // Takes the task off the scheduler's list, stops and joins it, then
    // closes the player.
    virtual void Stop();
    // Keeps root and starts the task (registered with the scheduler under
    // TaskName); without a thread the player stays silent.
    virtual void StartPlayerTask(std::shared_ptr<PcmStream> root);
    // The task's periodic body.
    virtual void Update() = 0;
    virtual void Open(std::int32_t capacity) { static_cast<void>(capacity); }
    virtual std::int32_t QueuedFrames() { return m_capacity; }
    virtual void Close() {}

    bool IsPaused() const { return m_paused.load(std::memory_order_acquire); }
    // True once nothing the player mixes can be heard until it is stopped:
    // it has no output, or its output's device did not open. Its task then
    // stops waking each millisecond.
    virtual bool IsSilentForGood() const { return false; }
    bool HasTask() const { return m_task != nullptr; }
    // Mixes one block into MixBuffer: the priority pass when it is due,
    // then the root's fill. On the task's thread (or a test's).
    void FillBlock();
    std::span<const std::int32_t> MixBuffer() const { return m_mixBuffer; }

protected:
    PCMPlayer() = default;
    // Takes the task off the scheduler's list and stops and joins it. A
    // derived player calls it in its destructor: the task calls Update.
    void StopTask();

private:
    void PriorityPass();
    void Prioritize(const std::shared_ptr<PcmStream>& stream, std::int32_t priority);
    // Visits one list at a retry level; true when the budget is reached.
    bool Visit(std::int32_t list, std::int32_t level, std::uint32_t& pending, std::int32_t& used);
    void EmptyLists();

    std::atomic<bool> m_paused{false};
    std::vector<std::int32_t> m_mixBuffer;
    std::int32_t m_capacity = 0;
    std::shared_ptr<WorkerTaskBase> m_task;
    std::shared_ptr<PcmStream> m_rootStream;
    std::int32_t m_priorityCountdown = 0;
    std::array<std::shared_ptr<PcmStream>, PriorityLists> m_listHead;
    std::array<std::shared_ptr<PcmStream>, PriorityLists> m_listTail;
};

// What PCMPlayer::Create asks for a player. One per process.
class PCMPlayerFactory {
public:
    virtual ~PCMPlayerFactory() = default;
    virtual std::unique_ptr<PCMPlayer> CreatePlayer() = 0;
};

// Installs the factory, destroying the one before.
void SetPCMPlayerFactory(std::unique_ptr<PCMPlayerFactory> factory);

}  // namespace mrth::tarnwick
