/*
 * Drives the mixing: a periodic task calls the player's Update, the device player calls FillBlock
 * from there, and FillBlock runs the priority pass when it is due and then lets the root stream
 * add itself to the mix buffer. The pass clears the tree's active flags and sets them anew through
 * eight lists linked through the streams themselves, so that mixers fill the active streams and
 * skip the rest. The lists and the countdown have no lock, so they belong to the task's thread
 * while it runs.
 */
#include "tarnwick/morvith3/sound/pcm_player/PCMPlayer.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "core/Report.h"
#include "core/TaskScheduler.h"
#include "core/WorkerTask.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/sound/pcm_player/DevicePCMPlayer.h"
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"

namespace mrth::tarnwick {
namespace {

std::atomic<std::int32_t> s_sampleRate{0};
std::atomic<bool> s_stereo{false};

std::mutex s_factoryLock;
std::unique_ptr<PCMPlayerFactory> s_factory;

// The player's task: its periodic body is the player's update.
class PlayerTask final : public WorkerTask<Buffer> {
public:
    static constexpr std::int32_t TickMilliseconds = 1;
    explicit PlayerTask(PCMPlayer& player)
        : WorkerTask<Buffer>(Priority::TimeCritical), m_player(player) {
        SetTickInterval(TickMilliseconds);
    }

protected:
    void Update(float, std::uint64_t) override {
        m_player.Update();
        // Nothing to feed: woken only by its stop from here on.
        if (m_player.IsSilentForGood()) SetTickInterval(NoTick);
    }

private:
    PCMPlayer& m_player;
};

}  // namespace

void PCMPlayer::SetFormat(std::int32_t, bool stereo) {
    s_sampleRate.store(PlayerRate, std::memory_order_release);
    s_stereo.store(stereo, std::memory_order_release);
}

std::int32_t PCMPlayer::SampleRate() {
    return s_sampleRate.load(std::memory_order_acquire);
}

bool PCMPlayer::IsStereo() {
    return s_stereo.load(std::memory_order_acquire);
}

void SetPCMPlayerFactory(std::unique_ptr<PCMPlayerFactory> factory) {
    // Declared before the lock, so the old factory is destroyed after the mutex is released.
    std::unique_ptr<PCMPlayerFactory> previous;
    std::lock_guard lock(s_factoryLock);
    previous = std::exchange(s_factory, std::move(factory));
}

std::unique_ptr<PCMPlayer> PCMPlayer::Create() {
    const std::int32_t rate = SampleRate();
    if (rate == 0)
        FatalError("libs/tarnwick/morvith3/sound/pcm_player", __LINE__, "invalid frequency: %i",
                   rate);
    std::unique_ptr<PCMPlayer> player;
    {
        std::lock_guard lock(s_factoryLock);
        if (s_factory) player = s_factory->CreatePlayer();
    }
    // Without a factory: a player without an output (silent).
    if (!player) player = std::make_unique<DevicePCMPlayer>(nullptr);
    // 512 values for stereo, 256 for mono. IsStereo is read again for each block, so the format
    // must stay as it is now.
    player->m_mixBuffer.assign(static_cast<std::size_t>(BlockFrames) * (IsStereo() ? 2 : 1), 0);
    player->m_capacity = Capacity;
    player->Open(player->m_capacity);
    return player;
}

PCMPlayer::~PCMPlayer() {
    StopTask();
    EmptyLists();
}

void PCMPlayer::StopTask() {
    if (!m_task) return;
    static_cast<void>(TaskScheduler::Instance().RemoveTask(m_task->Id()));
    m_task->Stop();
    m_task.reset();
}

void PCMPlayer::StartPlayerTask(std::shared_ptr<PcmStream> root) {
    // Set before the task starts, since FillBlock reads it there without a lock.
    m_rootStream = std::move(root);
    TaskScheduler& scheduler = TaskScheduler::Instance();
    static_cast<void>(scheduler.RegisterFactory(
        TaskName, [this] { return std::make_shared<PlayerTask>(*this); }));
    auto task = std::make_shared<PlayerTask>(*this);
    if (scheduler.StartTask(TaskName, task)) m_task = std::move(task);
}

void PCMPlayer::Stop() {
    // The task goes first: a pump still running after Close could find no device and start the
    // output again.
    StopTask();
    Close();
}

void PCMPlayer::FillBlock() {
    std::fill(m_mixBuffer.begin(), m_mixBuffer.end(), 0);
    m_priorityCountdown -= BlockFrames;
    if (m_rootStream && m_priorityCountdown <= 0) {
        // 22050 >> 4 is 1378 frames. Adding it carries the overrun along: the first block takes 0
        // to -256 and then 1122, and the sixth reaches -158 and starts the next count at 1220.
        m_priorityCountdown += SampleRate() >> 4;
        PriorityPass();
    }
    // Without a root the countdown would keep falling; held at 0, it makes the pass run on the
    // first block that has one.
    if (m_priorityCountdown < 0) m_priorityCountdown = 0;
    if (m_rootStream) m_rootStream->Fill(m_mixBuffer.data(), 0, BlockFrames);
}

void PCMPlayer::Prioritize(const std::shared_ptr<PcmStream>& stream, std::int32_t priority) {
    // 255 goes to list 7, 100 to list 3. The stream must not be in a list already, as its next
    // link is overwritten.
    const std::size_t list = static_cast<std::size_t>(std::clamp(priority, 0, 255) >> 5);
    stream->m_priority = priority;
    stream->m_priorityNext.reset();
    if (m_listTail[list]) {
        m_listTail[list]->m_priorityNext = stream;
    } else {
        m_listHead[list] = stream;
    }
    m_listTail[list] = stream;
}

void PCMPlayer::PriorityPass() {
    m_rootStream->ClearActive();
    Prioritize(m_rootStream, 255);
    std::uint32_t pending = 0xFF;
    std::int32_t used = 0;
    // Sweep d visits list d (d ≥ 0), or list d & 3 at level -(d >> 2);
    // then the list four above at one level more. A stream of list L at
    // level r ranks with list L - 4r.
    for (std::int32_t d = 7; pending != 0; --d) {
        // For example, d = 3 visits list 3 at level 0 and list 7 at level 1; d = -1 visits list 3
        // at level 1 and list 7 at level 2.
        const std::uint32_t atStart = pending;
        const std::int32_t list = d >= 0 ? d : d & 3;
        const std::int32_t level = d >= 0 ? 0 : -(d >> 2);
        for (std::int32_t step = 0; step < 2; ++step) {
            const std::int32_t visited = list + 4 * step;
            if (visited >= PriorityLists || (atStart & (1u << visited)) == 0) continue;
            if (Visit(visited, level + step, pending, used)) {
                EmptyLists();
                return;
            }
        }
    }
    EmptyLists();
}

bool PCMPlayer::Visit(std::int32_t list, std::int32_t level, std::uint32_t& pending,
                      std::int32_t& used) {
    const auto index = static_cast<std::size_t>(list);
    pending &= ~(1u << list);
    std::shared_ptr<PcmStream> previous;
    std::shared_ptr<PcmStream> node = m_listHead[index];
    while (node) {
        const std::shared_ptr<RawSound>& sound = node->m_sound;
        // The counter holds the cost already admitted for this sound in this pass. With voices of
        // cost 1, the first gets in at level 0 and the second waits for level 1.
        if (sound && sound->counter > level) {
            // A voice of this sound is in already: a later level decides.
            pending |= 1u << list;
            previous = node;
            node = node->m_priorityNext;
            continue;
        }
        node->m_active = true;
        const std::int32_t cost = node->Cost();
        if (sound) sound->counter += cost;
        used += cost;
        // The voice that reaches the budget is still in; streams not yet admitted keep the cleared
        // flag and are skipped.
        if (used >= StreamBudget) return true;
        const std::int32_t childPriority = node->m_priority * 255 >> 8;
        for (std::shared_ptr<PcmStream> sub = node->FirstSubStream(); sub;
             sub = node->NextSubStream()) {
            Prioritize(sub, childPriority);
        }
        // Read after the children: one may have joined this list behind it.
        std::shared_ptr<PcmStream> following = node->m_priorityNext;
        (previous ? previous->m_priorityNext : m_listHead[index]) = following;
        // Otherwise the next Prioritize would append to a stream that has left the list.
        if (m_listTail[index] == node) m_listTail[index] = previous;
        node->m_priorityNext.reset();
        node = std::move(following);
    }
    return false;
}

// Cuts the chains one link at a time, so that no stream holds others alive after the pass and a
// long chain isn't released recursively.
void PCMPlayer::EmptyLists() {
    for (std::size_t list = 0; list < PriorityLists; ++list) {
        std::shared_ptr<PcmStream> node = std::move(m_listHead[list]);
        while (node) node = std::move(node->m_priorityNext);
        m_listTail[list].reset();
    }
}

}  // namespace mrth::tarnwick
