// Client packet buffers: which block each table size gets, the pools'
// exhaustion and return rules, and steady traffic without allocation.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "PacketTestUtil.h"
#include "PingWorkers.h"
#include "heap/AllocatorStack.h"
#include "tarnwick/morvith3/net/ClientPacketSizes.h"
#include "tarnwick/morvith3/net/InboundPacket.h"
#include "tarnwick/morvith3/net/OutboundPacket.h"
#include "testsupport/CountingAllocator.h"

namespace mrth::tarnwick {
namespace {

constexpr int SmallType = 12;  // fixed 5-byte body
using test::ByteLengthType;
using test::ShortLengthType;

class PacketPoolTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mrth::test::WaitForPingWorkersToEnd()); }

    PacketBufferPools m_pools;
    mrth::test::CountingAllocator m_counting;
};

TEST_F(PacketPoolTest, EachTableSizeGetsItsBlock) {
    struct Case {
        int size;
        std::uint64_t capacity;
        int smallLent;
        int largeLent;
        std::uint64_t allocations;  // a one-off block, freed with the packet
    };
    const Case cases[] = {
        {0, 100, 1, 0, 0},
        {98, 100, 1, 0, 0},
        {99, 5000, 0, 1, 0},
        {4998, 5000, 0, 1, 0},
        {VariableByte, 5000, 0, 1, 0},
        {4999, 30000, 0, 0, 1},
        {5000, 30000, 0, 0, 1},
        {VariableShort, 30000, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        {
            std::optional<OutboundPacket> packet;
            packet.emplace(SmallType, m_pools);
            ScopedAllocator scope(m_counting);
            const std::uint64_t allocationsBefore = m_counting.Allocations();
            const std::uint64_t freesBefore = m_counting.Frees();
            packet->takeBuffer(c.size);
            EXPECT_EQ(packet->buffer().capacity(), c.capacity);
            EXPECT_EQ(packet->buffer().position(), 0u);
            EXPECT_EQ(m_pools.small().lentCount(), c.smallLent);
            EXPECT_EQ(m_pools.large().lentCount(), c.largeLent);
            EXPECT_EQ(m_counting.Allocations() - allocationsBefore, c.allocations);
            packet.reset();
            EXPECT_EQ(m_counting.Frees() - freesBefore, c.allocations);
        }
        EXPECT_EQ(m_pools.small().lentCount(), 0);
        EXPECT_EQ(m_pools.large().lentCount(), 0);
    }
}

TEST_F(PacketPoolTest, AnEmptyPoolLendsAFreshBlockThatJoinsItOnReturn) {
    std::array<std::optional<OutboundPacket>, 11> packets;
    ScopedAllocator scope(m_counting);
    for (auto& packet : packets) packet.emplace(SmallType, m_pools);
    EXPECT_EQ(m_counting.Allocations(), 1u);  // the eleventh
    EXPECT_EQ(m_pools.small().lentCount(), BufferPool::BufferCount);
    EXPECT_EQ(packets[10]->buffer().capacity(), PacketBufferPools::SmallCapacity);

    // The fresh block goes back first and takes a slot; the last of the
    // ten pooled ones then finds the pool full and is freed.
    for (auto it = packets.rbegin(); it != packets.rend(); ++it) it->reset();
    EXPECT_EQ(m_counting.Frees(), 1u);
    EXPECT_EQ(m_pools.small().lentCount(), 0);
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < BufferPool::BufferCount; ++i)
            packets[i].emplace(SmallType, m_pools);
        for (std::size_t i = 0; i < BufferPool::BufferCount; ++i) packets[i].reset();
    }
    EXPECT_EQ(m_counting.Allocations(), 1u);
}

TEST_F(PacketPoolTest, ABufferGivenBackWhileNoneIsLentStaysItsOwners) {
    Buffer buffer(PacketBufferPools::SmallCapacity);
    buffer.writeInt(0x01020304);
    const std::uint8_t* block = buffer.data();
    releasePacketBuffer(buffer, m_pools);
    EXPECT_EQ(buffer.data(), block);
    EXPECT_EQ(buffer.capacity(), PacketBufferPools::SmallCapacity);
    EXPECT_EQ(buffer.position(), 4u);
    EXPECT_EQ(buffer.data()[3], 4);
    EXPECT_EQ(m_pools.small().lentCount(), 0);

    // Nor does a buffer of another capacity join a pool.
    {
        OutboundPacket packet(SmallType, m_pools);
        Buffer other(64);
        releasePacketBuffer(other, m_pools);
        EXPECT_EQ(other.capacity(), 64u);
        EXPECT_EQ(m_pools.small().lentCount(), 1);
    }
}

// The sender pattern, then the hand-over: the sealed buffer moves to the
// connection's node and comes back to the pools after sending.
TEST_F(PacketPoolTest, SteadyTrafficAllocatesNothing) {
    auto cipher = test::ZeroSeededCipher();
    ScopedAllocator scope(m_counting);
    for (int cycle = 0; cycle < 10000; ++cycle) {
        const bool variable = cycle % 3 == 0;
        OutboundPacket packet(variable ? ByteLengthType : SmallType, m_pools);
        Buffer& buffer = packet.buffer();
        if (variable) {
            buffer.writeByte(0);
            buffer.writeString("hello");
        } else {
            buffer.writeInt(cycle);
            buffer.writeByte(cycle);
        }
        ASSERT_TRUE(packet.seal(*cipher));
        Buffer sent(std::move(buffer));
        releasePacketBuffer(sent, m_pools);
        ASSERT_EQ(sent.capacity(), 0u);
    }
    EXPECT_EQ(m_counting.Allocations(), 0u);
    EXPECT_EQ(m_counting.Frees(), 0u);
}

TEST_F(PacketPoolTest, AOneOffBlockIsFreedAfterSending) {
    auto cipher = test::ZeroSeededCipher();
    ScopedAllocator scope(m_counting);
    Buffer sent;
    {
        OutboundPacket packet(ShortLengthType, m_pools);
        packet.buffer().writeShort(0);
        packet.buffer().writeString("a longer body");
        ASSERT_TRUE(packet.seal(*cipher));
        sent = std::move(packet.buffer());
    }
    EXPECT_EQ(m_counting.Allocations(), 1u);
    releasePacketBuffer(sent, m_pools);
    EXPECT_EQ(sent.capacity(), PacketBufferPools::OneOffCapacity);
    sent.clear();
    EXPECT_EQ(m_counting.Frees(), 1u);
}

// A received body is the receiver's: freed when done, never pooled, even
// when its size is a pool's.
TEST_F(PacketPoolTest, ReceivedBodiesAreFreedNotPooled) {
    {
        OutboundPacket lent(SmallType, m_pools);  // so that the pool would take one back
        Buffer arrived(PacketBufferPools::SmallCapacity);
        arrived.writeByte(7);
        arrived.setPosition(0);
        ScopedAllocator scope(m_counting);
        InboundPacket packet;
        packet.moveBuffer(36, arrived);
        EXPECT_EQ(arrived.capacity(), 0u);
        EXPECT_EQ(packet.type(), 36);
        EXPECT_EQ(packet.body().readUnsignedByte(), 7);
        packet.freeBody();
        EXPECT_EQ(packet.body().capacity(), 0u);
        EXPECT_EQ(m_counting.Frees(), 1u);
        EXPECT_EQ(m_pools.small().lentCount(), 1);
    }
    EXPECT_EQ(m_counting.Allocations(), 0u);
}

}  // namespace
}  // namespace mrth::tarnwick
