#include "tarnwick/morvith3/net/Xtea.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint32_t Delta = 0x9E3779B9;
constexpr int Cycles = 32;

std::uint32_t LoadBigEndian(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

void StoreBigEndian(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value >> 24);
    p[1] = static_cast<std::uint8_t>(value >> 16);
    p[2] = static_cast<std::uint8_t>(value >> 8);
    p[3] = static_cast<std::uint8_t>(value);
}

}  // namespace

void XteaEncipher(std::span<std::uint8_t> bytes, const XteaKey& key) {
    const std::size_t blocks = bytes.size() / 8;
    for (std::size_t b = 0; b < blocks; ++b) {
        std::uint8_t* block = bytes.data() + b * 8;
        std::uint32_t v0 = LoadBigEndian(block);
        std::uint32_t v1 = LoadBigEndian(block + 4);
        std::uint32_t sum = 0;
        for (int i = 0; i < Cycles; ++i) {
            v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
            sum += Delta;
            v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
        }
        StoreBigEndian(block, v0);
        StoreBigEndian(block + 4, v1);
    }
}

void XteaDecipher(std::span<std::uint8_t> bytes, const XteaKey& key) {
    const std::size_t blocks = bytes.size() / 8;
    for (std::size_t b = 0; b < blocks; ++b) {
        std::uint8_t* block = bytes.data() + b * 8;
        std::uint32_t v0 = LoadBigEndian(block);
        std::uint32_t v1 = LoadBigEndian(block + 4);
        std::uint32_t sum = Delta * static_cast<std::uint32_t>(Cycles);
        for (int i = 0; i < Cycles; ++i) {
            v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
            sum -= Delta;
            v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
        }
        StoreBigEndian(block, v0);
        StoreBigEndian(block + 4, v1);
    }
}

}  // namespace mrth::tarnwick
