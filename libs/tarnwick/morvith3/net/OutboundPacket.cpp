#include "tarnwick/morvith3/net/OutboundPacket.h"

#include "core/IsaacRandom.h"
#include "core/LogManager.h"
#include "tarnwick/morvith3/net/ClientPacketSizes.h"

namespace mrth::tarnwick {
namespace {

constexpr int LargestSmallBody = 98;
constexpr int LargestLargeBody = 4998;

// Bytes ahead of the body: the type byte and, for variable sizes, the length.
std::uint64_t HeaderBytes(int size) {
    return size == VariableByte ? 2 : size == VariableShort ? 3 : 1;
}

}  // namespace

// Every client packet starts here: the buffer hand-out is inlined whole.
__attribute__((flatten)) OutboundPacket::OutboundPacket(int type, PacketBufferPools& pools)
    : m_type(type), m_size(clientPacketSize(type)), m_pools(&pools) {
    takeBuffer(m_size);
    m_buffer.writeByte(0);  // the type byte, enciphered when the packet is sealed
}

OutboundPacket::~OutboundPacket() {
    m_buffer.endBitAccess();
    releasePacketBuffer(m_buffer, *m_pools);
}

void OutboundPacket::takeBuffer(int size) {
    if (m_buffer.capacity() != 0) {
        // Storage already held goes back first; a new packet has none.
        m_buffer.endBitAccess();
        releasePacketBuffer(m_buffer, *m_pools);
        m_buffer.clear();
    }
    if (size == VariableShort || size > LargestLargeBody) {
        m_buffer.resize(PacketBufferPools::OneOffCapacity, Buffer::NewBlock | Buffer::Unzeroed);
    } else {
        BufferPool& pool =
            size == VariableByte || size > LargestSmallBody ? m_pools->large() : m_pools->small();
        if (!pool.lend(m_buffer)) {
            m_buffer.resize(pool.capacity(), Buffer::NewBlock | Buffer::Unzeroed);
        }
    }
    // A pooled buffer comes back as its last sender left it.
    m_buffer.endBitAccess();
    m_buffer.setPosition(0);
    m_buffer.clearDataLength();
    m_buffer.clearOverrun();
}

bool OutboundPacket::seal(IsaacRandom& cipher) {
    if (m_sealed || m_buffer.capacity() == 0) return false;
    m_buffer.endBitAccess();
    if (!canFrame()) {
        refuse();
        return false;
    }
    const int body = static_cast<int>(bodyLength());
    if (m_size == VariableByte) m_buffer.writeByteLength(body);
    if (m_size == VariableShort) m_buffer.writeShortLength(body);
    // Byte 0 was held for the type: write it there and come back.
    const std::uint64_t end = m_buffer.position();
    m_buffer.setPosition(0);
    m_buffer.writeOpcode(m_type, cipher);
    m_buffer.setPosition(end);
    m_sealed = true;
    return true;
}

std::uint64_t OutboundPacket::bodyLength() const {
    const std::uint64_t header = HeaderBytes(m_size);
    const std::uint64_t written = m_buffer.position();
    return written >= header ? written - header : 0;
}

bool OutboundPacket::canFrame() const {
    if (m_buffer.capacity() == 0 || m_buffer.hasOverrun()) return false;
    const std::uint64_t body = bodyLength();
    return m_type >= 0 && m_type < ClientPacketTypes &&
           m_buffer.position() >= HeaderBytes(m_size) &&
           (m_size != VariableByte || body <= MaxVariableByteBody) &&
           (m_size != VariableShort || body <= MaxVariableShortBody);
}

void OutboundPacket::refuse() {
    LogManager::Instance().Log(0, 3, __FILE__, __LINE__, "Client packet %d dropped (%d bytes)",
                               m_type, static_cast<int>(m_buffer.position()));
    releasePacketBuffer(m_buffer, *m_pools);
    m_buffer.clear();
}

}  // namespace mrth::tarnwick
