#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/Event.h"
#include "core/MainThreadPump.h"
#include "core/SleepPumpingMessages.h"
#include "core/Thread.h"
#include "core/ThreadEntryHook.h"
#include "core/ThreadLocalValue.h"
#include "core/ThreadRecord.h"
#include "platform/os/OsThread.h"
#include "testsupport/FakeClock.h"

namespace mrth {
namespace {

std::string OsNameOf(std::uint64_t threadId) {
    std::ifstream comm("/proc/self/task/" + std::to_string(threadId) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

TEST(Thread, NamesTheThreadAndGivesItASignalStack) {
    const std::string fullName = "DornWorkerThread with a long name";
    std::string recorded;
    std::string osName;
    std::size_t signalStack = 0;
    std::uint64_t idInside = 0;
    Event named, checked;
    Thread thread;
    ASSERT_TRUE(thread.Start(fullName, [&] {
        recorded = CurrentThreadName();
        idInside = CurrentThreadId();
        signalStack = os::AlternateSignalStackBytes();
        named.Set();
        checked.Wait();
    }));
    named.Wait();
    osName = OsNameOf(thread.Id());
    checked.Set();
    ASSERT_TRUE(thread.Join());

    EXPECT_EQ(recorded, fullName);
    EXPECT_EQ(osName, fullName.substr(0, 15));
    EXPECT_GE(signalStack, os::MinAlternateSignalStackBytes);
    EXPECT_NE(idInside, 0u);
    EXPECT_EQ(thread.Name(), fullName);
    EXPECT_EQ(thread.Id(), 0u);  // cleared by the join
}

thread_local int t_hookRuns = 0;
void CountHookRun() {
    ++t_hookRuns;
}

TEST(Thread, EntryHookRunsOnTheNewThreadBeforeItsBody) {
    SetThreadEntryHook(&CountHookRun);
    int seen = -1;
    Thread thread;
    ASSERT_TRUE(thread.Start("Hooked", [&seen] { seen = t_hookRuns; }));
    ASSERT_TRUE(thread.Join());
    SetThreadEntryHook(nullptr);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(t_hookRuns, 0);  // not on the starting thread

    Thread plain;
    ASSERT_TRUE(plain.Start("Unhooked", [&seen] { seen = t_hookRuns; }));
    ASSERT_TRUE(plain.Join());
    EXPECT_EQ(seen, 0);
}

TEST(Thread, JoinRefusesWhatItCannotJoin) {
    Thread none;
    EXPECT_FALSE(JoinThread(none));
    Thread thread;
    bool joinedItself = true;
    Thread* self = &thread;
    Event started;
    ASSERT_TRUE(thread.Start("self join", [&] {
        started.Wait();
        joinedItself = self->Join();
    }));
    EXPECT_FALSE(thread.Start("again", [] {}));  // one thread per object
    started.Set();
    EXPECT_TRUE(JoinThread(thread));
    EXPECT_FALSE(joinedItself);
    EXPECT_FALSE(JoinThread(thread));
}

TEST(Event, WaitAfterSetReturnsAtOnce) {
    Event event;
    EXPECT_FALSE(event.IsSet());
    event.Set();
    event.Set();
    event.Wait();
    EXPECT_TRUE(event.IsSet());
}

// The event dies as soon as its wait returns, as one on the waiter's stack
// does. It lives on the heap here so that a setter still touching it after
// the waiter returned is caught as a use after free.
TEST(Event, EventDestroyedRightAfterItsWaitSurvivesTheSetter) {
    constexpr int Cycles = 100000;
    std::atomic<Event*> handed{nullptr};
    std::atomic<bool> done{false};
    Thread setter;
    ASSERT_TRUE(setter.Start("event setter", [&] {
        while (!done.load()) {
            if (Event* event = handed.exchange(nullptr)) {
                event->Set();
            } else {
                os::YieldThread();
            }
        }
    }));
    for (int i = 0; i < Cycles; ++i) {
        auto event = std::make_unique<Event>();
        handed.store(event.get());
        // Arrive at the wait sometimes before the set, sometimes after it.
        for (int spin = 0; spin < i % 64; ++spin)
            std::atomic_signal_fence(std::memory_order_seq_cst);
        event->Wait();
    }
    done.store(true);
    ASSERT_TRUE(setter.Join());
}

std::vector<int>* s_destroyed = nullptr;
void RecordDestroy(void* value) {
    s_destroyed->push_back(*static_cast<int*>(value));
}

TEST(ThreadLocalValue, SetReplaceRemoveAndDestroyAtThreadEnd) {
    static const char keys[3] = {};
    int values[5] = {0, 1, 2, 3, 4};
    std::vector<int> destroyed;
    s_destroyed = &destroyed;
    std::vector<void*> seen;
    std::vector<int> destroyedBeforeEnd;

    Thread thread;
    ASSERT_TRUE(thread.Start("registry", [&] {
        SetThreadLocalValue(&keys[0], nullptr, RecordDestroy);  // absent and null: nothing
        seen.push_back(GetThreadLocalValue(&keys[0]));
        // Inserted out of key order; the end-of-thread order is by key.
        SetThreadLocalValue(&keys[2], &values[2], RecordDestroy);
        SetThreadLocalValue(&keys[1], &values[1], RecordDestroy);
        SetThreadLocalValue(&keys[0], &values[0], RecordDestroy);
        // Replace: this call's callback gets the previous value first.
        SetThreadLocalValue(&keys[0], &values[3], RecordDestroy);
        seen.push_back(GetThreadLocalValue(&keys[0]));
        // Setting the stored value again destroys nothing.
        SetThreadLocalValue(&keys[0], &values[3], RecordDestroy);
        // Null with a null callback removes without destroying.
        SetThreadLocalValue(&keys[1], nullptr, nullptr);
        seen.push_back(GetThreadLocalValue(&keys[1]));
        destroyedBeforeEnd = destroyed;
    }));
    ASSERT_TRUE(thread.Join());
    // Another thread's registry is its own.
    EXPECT_EQ(GetThreadLocalValue(&keys[2]), nullptr);

    EXPECT_EQ(seen, (std::vector<void*>{nullptr, &values[3], nullptr}));
    EXPECT_EQ(destroyedBeforeEnd, (std::vector<int>{0}));
    EXPECT_EQ(destroyed, (std::vector<int>{0, 3, 2}));
    s_destroyed = nullptr;
}

// A thread-local object that ends after the thread's values have gone
// (first touched by one of their callbacks) still asks and sets, safely.
struct LateRegistryUser {
    LateRegistryUser() = default;
    ~LateRegistryUser() {
        if (key == nullptr) return;
        *seen = GetThreadLocalValue(key);
        SetThreadLocalValue(key, value, RecordDestroy);
    }
    LateRegistryUser(const LateRegistryUser&) = delete;
    LateRegistryUser& operator=(const LateRegistryUser&) = delete;
    const void* key = nullptr;
    void* value = nullptr;
    void** seen = nullptr;
};
thread_local LateRegistryUser t_lateRegistryUser;
struct LateRegistryCase {
    const void* key;
    void* value;
    void** seen;
};
LateRegistryCase* s_lateRegistryCase = nullptr;

void RecordDestroyAndTouchLateUser(void* value) {
    RecordDestroy(value);
    t_lateRegistryUser.key = s_lateRegistryCase->key;
    t_lateRegistryUser.value = s_lateRegistryCase->value;
    t_lateRegistryUser.seen = s_lateRegistryCase->seen;
}

TEST(ThreadLocalValue, ObjectsEndingAfterTheValuesFindNoneAndSetNone) {
    static const char key = 0;
    int values[2] = {1, 2};
    std::vector<int> destroyed;
    s_destroyed = &destroyed;
    void* seenLate = &values[0];
    LateRegistryCase lateCase{&key, &values[1], &seenLate};
    s_lateRegistryCase = &lateCase;

    Thread thread;
    ASSERT_TRUE(thread.Start("registry end", [&] {
        SetThreadLocalValue(&key, &values[0], RecordDestroyAndTouchLateUser);
    }));
    ASSERT_TRUE(thread.Join());
    EXPECT_EQ(seenLate, nullptr);
    // The value at the thread's end, then the late one at once.
    EXPECT_EQ(destroyed, (std::vector<int>{1, 2}));
    s_destroyed = nullptr;
    s_lateRegistryCase = nullptr;
}

std::atomic<int> s_utilPumps{0};
void CountPump() {
    s_utilPumps.fetch_add(1);
}

TEST(SleepPumpingMessages, MainThreadPumpsBeforeAndBetweenSlices) {
    ASSERT_TRUE(IsMainThread());
    test::FakeClock clock;
    ScopedProcessClock useClock(clock);
    SetMainThreadPump(CountPump);
    s_utilPumps.store(0);
    const std::uint64_t start = clock.NowNanoseconds();
    SleepPumpingMessages(25);
    EXPECT_EQ(s_utilPumps.load(), 4);  // first, then after each of the three slices
    EXPECT_EQ(clock.Sleeps(), (std::vector<std::uint64_t>{start + 10'000'000, start + 20'000'000,
                                                          start + 25'000'000}));

    s_utilPumps.store(0);
    SleepPumpingMessages(0);
    EXPECT_EQ(s_utilPumps.load(), 1);

    // Other threads only sleep.
    s_utilPumps.store(0);
    Thread other;
    ASSERT_TRUE(other.Start("sleeper", [] { SleepPumpingMessages(25); }));
    ASSERT_TRUE(other.Join());
    EXPECT_EQ(s_utilPumps.load(), 0);
    EXPECT_EQ(clock.Sleeps().size(), 4u);
    SetMainThreadPump(nullptr);
}

}  // namespace
}  // namespace mrth
