#pragma once
// Ten preallocated buffers of one capacity that client packets borrow. A
// buffer is lent by exchanging storage with the borrower's empty buffer and
// given back the same way, so lending and returning never allocate.
//
// Used by the logic thread only (sent packets come back to it), so there is
// no lock.

#include <array>
#include <cstdint>

#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

class BufferPool {
public:
    static constexpr int BufferCount = 10;

    // Ten buffers of capacity bytes from the block pools, contents unset.
    explicit BufferPool(std::uint64_t capacity);
    BufferPool(const BufferPool&) = delete;
    BufferPool& operator=(const BufferPool&) = delete;

    std::uint64_t capacity() const { return m_capacity; }
    // How many of the ten are out.
    int lentCount() const { return m_lentCount; }

    // Hands the next pooled buffer's storage to borrower, which must be
    // empty; false, with nothing changed, when all ten are out.
    [[nodiscard]] bool lend(Buffer& borrower);
    // Takes a buffer of the pool's capacity back while any is lent (so a
    // block made when the pool was empty joins it), leaving buffer empty;
    // otherwise buffer keeps its storage, for its owner to free.
    void giveBack(Buffer& buffer);

private:
    std::uint64_t m_capacity;
    int m_lentCount = 0;
    // Slots 0 .. lent count - 1 hold the borrowers' empty buffers.
    std::array<Buffer, BufferCount> m_buffers;
};

}  // namespace mrth::tarnwick
