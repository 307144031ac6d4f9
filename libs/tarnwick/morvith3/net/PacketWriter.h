#pragma once
// The holder through which packet code reaches a buffer; owns nothing.

#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

class PacketWriter {
public:
    explicit PacketWriter(Buffer& buffer) : m_buffer(&buffer) {}
    Buffer& getBuffer() const { return *m_buffer; }

private:
    Buffer* m_buffer;
};

}  // namespace mrth::tarnwick
