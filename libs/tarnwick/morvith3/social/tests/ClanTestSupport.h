#pragma once
// Clan records of the fake game server's encoders decoded as the client's
// packets decode them, for the clan tests.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick::clantest {

using Bytes = std::vector<std::uint8_t>;

inline Buffer BufferOf(const Bytes& bytes) {
    Buffer buffer(bytes.size());
    if (!bytes.empty()) buffer.appendBytes(bytes.data(), bytes.size());
    buffer.setPosition(0);
    return buffer;
}

// Model::decode (or Delta::decode) over the bytes; null when refused. A
// record that is taken must also have been read to its end.
template <typename Model>
auto DecodeAll(const Bytes& bytes) {
    Buffer buffer = BufferOf(bytes);
    ErrorStatus status(ErrorDetails::Capture);
    auto decoded = Model::decode(buffer, status);
    EXPECT_EQ(decoded == nullptr, status.Failed()) << status.Message();
    if (decoded) {
        EXPECT_EQ(buffer.position(), bytes.size()) << "record not read to its end";
    }
    return decoded;
}

// Every cut of a whole record is refused.
template <typename Model>
void ExpectEveryCutRefused(const Bytes& bytes) {
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_EQ(DecodeAll<Model>(cut), nullptr);
    }
}

}  // namespace mrth::tarnwick::clantest
