#pragma once
// A server packet taken from the connection: its type and its body, a
// buffer exactly as large as the body with the position at 0. Bodies are
// freed when the handler is done, never pooled.

#include <utility>

#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

class InboundPacket {
public:
    InboundPacket() = default;
    InboundPacket(int type, Buffer&& body) : m_type(type), m_body(std::move(body)) {}

    // -1 while the record holds no packet.
    int type() const { return m_type; }
    Buffer& body() { return m_body; }

    // Takes a packet over from the connection: the type, and the body's
    // storage moved out of body (left empty).
    void moveBuffer(int type, Buffer& body) {
        m_type = type;
        m_body = std::move(body);
    }
    // Ends any bit access and frees the body's storage; the type stays.
    void freeBody() { m_body.clear(); }

private:
    int m_type = -1;
    Buffer m_body;
};

}  // namespace mrth::tarnwick
