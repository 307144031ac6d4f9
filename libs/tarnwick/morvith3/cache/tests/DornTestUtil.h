/*
 * Moves bytes between files, vectors and the cache's buffers, and supplies seeded payloads and
 * checksums to compare them with. Bytes made by Payload go into a request through BufferOf and
 * come back out through BytesOf, so a test can compare plain vectors at both ends. PumpUntil
 * drives code that finishes on another thread by alternating a step with a check.
 */
#pragma once
// Helpers shared by the file store and cache-download client tests.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cachebuilder/SeededRandom.h"
#include "core/Crc32.h"
#include "tarnwick/morvith3/cache/DornRequest.h"
#include "tarnwick/morvith3/cache/SharedBuffer.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

// A file that cannot be opened reads as an empty vector, the same as an empty file.
inline std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> Payload(std::size_t size, std::uint64_t seed) {
    test::SeededRandom random(seed);
    return random.payload(size);
}

inline std::shared_ptr<Buffer> BufferOf(const std::vector<std::uint8_t>& bytes) {
    auto buffer = SharedBuffer::create(bytes.size());
    // An empty vector may hand out a null pointer, which memcpy must not receive even for zero
    // bytes.
    if (!bytes.empty()) std::memcpy(buffer->data(), bytes.data(), bytes.size());
    buffer->setPosition(0);
    return buffer;
}

inline std::vector<std::uint8_t> BytesOf(const DornRequest& record) {
    if (!record.data) return {};
    // Copies from the start up to readableEnd, wherever the read position stands.
    return {record.data->data(), record.data->data() + record.data->readableEnd()};
}

inline std::uint32_t CrcOf(const std::vector<std::uint8_t>& bytes) {
    return Crc32(bytes.data(), bytes.size());
}

// Runs step until done answers true; false after a generous bound (the
// threads involved answer in microseconds; the bound only stops a hang).
template <class Step, class Done>
bool PumpUntil(Step step, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        step();
        std::this_thread::yield();
    }
    return true;
}

}  // namespace mrth::tarnwick
