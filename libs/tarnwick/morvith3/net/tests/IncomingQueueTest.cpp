// The incoming queue: push order kept across single nodes, batches, the
// window's end and the taking of what is still queued; the wake rule; two
// pushing threads against the consumer.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "tarnwick/morvith3/net/IncomingQueue.h"
#include "tarnwick/morvith3/net/SignalEvent.h"

namespace mrth::tarnwick {
namespace {

constexpr int Window = static_cast<int>(IncomingQueue::WindowNodes);

struct Step {
    enum Op { Singles, Batch, Pop, TakeAll } op;
    int count;  // nodes pushed or popped
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

// Plays steps against the queue and a model of it: nodes come out in push
// order, and a push reports an empty queue exactly when the consumer has
// taken everything pushed before it.
void Play(const Case& test) {
    std::vector<std::unique_ptr<QueueNode>> nodes;
    IncomingQueue queue;
    std::deque<int> expected;
    int taken = 0;    // in the consumer's hands, not yet popped
    int pending = 0;  // on the stack
    const auto add = [&nodes, &expected] {
        const int id = static_cast<int>(nodes.size());
        nodes.push_back(std::make_unique<QueueNode>(QueueNode::Kind::ServerPacket, id, Buffer()));
        expected.push_back(id);
        return nodes.back().get();
    };
    for (const Step& step : test.steps) {
        switch (step.op) {
            case Step::Singles:
                for (int i = 0; i < step.count; ++i) {
                    EXPECT_EQ(queue.push(*add()), pending == 0) << test.name;
                    ++pending;
                }
                break;
            case Step::Batch: {
                IncomingQueue::Batch batch;
                for (int i = 0; i < step.count; ++i) batch.add(*add());
                EXPECT_EQ(queue.push(batch), step.count > 0 && pending == 0) << test.name;
                EXPECT_TRUE(batch.empty());
                pending += step.count;
                break;
            }
            case Step::Pop:
                for (int i = 0; i < step.count; ++i) {
                    if (taken == 0) {
                        taken = pending;
                        pending = 0;
                    }
                    QueueNode* const node = queue.front();
                    ASSERT_NE(node, nullptr) << test.name;
                    ASSERT_EQ(node->packetType, expected.front()) << test.name;
                    queue.popFront();
                    EXPECT_EQ(node->next, nullptr) << test.name;
                    expected.pop_front();
                    --taken;
                }
                break;
            case Step::TakeAll:
                for (QueueNode* node = queue.takeAll(); node != nullptr; node = node->next) {
                    ASSERT_FALSE(expected.empty()) << test.name;
                    EXPECT_EQ(node->packetType, expected.front()) << test.name;
                    expected.pop_front();
                }
                taken = 0;
                pending = 0;
                break;
        }
        if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_TRUE(expected.empty()) << test.name;
    EXPECT_EQ(queue.front(), nullptr) << test.name;
}

TEST(IncomingQueue, KeepsPushOrderAndReportsAnEmptyQueue) {
    const Case cases[] = {
        {"singles", {{Step::Singles, 3}, {Step::Pop, 3}}},
        {"one batch", {{Step::Batch, 5}, {Step::Pop, 5}}},
        {"an empty batch",
         {{Step::Batch, 0}, {Step::Singles, 1}, {Step::Batch, 0}, {Step::Pop, 1}}},
        {"singles and batches mixed",
         {{Step::Singles, 2},
          {Step::Batch, 4},
          {Step::Singles, 1},
          {Step::Batch, 1},
          {Step::Pop, 3},
          {Step::Batch, 3},
          {Step::Pop, 8}}},
        {"pushed while the taken ones are consumed",
         {{Step::Batch, 10},
          {Step::Pop, 4},
          {Step::Singles, 2},
          {Step::Batch, 3},
          {Step::Pop, 11}}},
        {"exactly a window", {{Step::Batch, Window}, {Step::Pop, Window}}},
        {"past the window",
         {{Step::Batch, Window - 1},
          {Step::Singles, 3},
          {Step::Batch, Window},
          {Step::Pop, 2},
          {Step::Batch, 7},
          {Step::Pop, 2 * Window + 7}}},
        {"taken while queued",
         {{Step::Batch, 6}, {Step::Pop, 2}, {Step::Singles, 3}, {Step::TakeAll, 0}}},
        {"taken past the window",
         {{Step::Batch, Window + 20},
          {Step::Pop, 5},
          {Step::Batch, 4},
          {Step::TakeAll, 0},
          {Step::Singles, 2},
          {Step::Pop, 2}}},
        {"taken from the window's middle",
         {{Step::Batch, Window + 20}, {Step::Pop, 30}, {Step::Singles, 4}, {Step::TakeAll, 0}}},
    };
    for (const Case& test : cases) Play(test);
}

// The writer pushes single nodes and the reader batches while the logic
// thread drains, sleeping on the wake whenever it finds the queue empty:
// every node arrives, each thread's in its own order.
TEST(IncomingQueue, TwoPushingThreadsAgainstTheConsumer) {
    constexpr int PerThread = 20000;
    std::vector<QueueNode> singles;
    std::vector<QueueNode> batched;
    singles.reserve(PerThread);
    batched.reserve(PerThread);
    for (int i = 0; i < PerThread; ++i) {
        singles.emplace_back(QueueNode::Kind::ClientPacket, i, Buffer());
        batched.emplace_back(QueueNode::Kind::ServerPacket, i, Buffer());
    }
    IncomingQueue queue;
    SignalEvent wake;
    std::thread writer([&] {
        for (QueueNode& node : singles) {
            if (queue.push(node)) wake.set();
        }
    });
    std::thread reader([&] {
        IncomingQueue::Batch batch;
        for (int i = 0; i < PerThread; ++i) {
            batch.add(batched[static_cast<std::size_t>(i)]);
            if (i % 7 == 6 || i == PerThread - 1) {
                if (queue.push(batch)) wake.set();
            }
        }
    });
    int nextSingle = 0;
    int nextBatched = 0;
    while (nextSingle < PerThread || nextBatched < PerThread) {
        QueueNode* const node = queue.front();
        if (node == nullptr) {
            // A guard against a lost wake, not a timing.
            if (!wake.waitFor(60'000'000'000)) {
                ADD_FAILURE() << "no wake";
                break;
            }
            continue;
        }
        int& next = node->kind == QueueNode::Kind::ClientPacket ? nextSingle : nextBatched;
        if (node->packetType != next) {
            ADD_FAILURE() << "node " << node->packetType << " where " << next << " was due";
            break;
        }
        ++next;
        queue.popFront();
    }
    writer.join();
    reader.join();
    EXPECT_EQ(queue.front(), nullptr);
}

}  // namespace
}  // namespace mrth::tarnwick
