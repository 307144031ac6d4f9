// The chat text codec: decoding an 80-character message and 4 KB of chat
// beside a loop that only reads the same number of bits one at a time from
// a plain array (the floor of a bit-by-bit walk); encoding beside a table
// look-up per byte plus a memcpy of the same text.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cachebuilder/HuffmanLengths.h"
#include "cachebuilder/SeededRandom.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"

namespace {

using mrth::tarnwick::Buffer;
using mrth::tarnwick::HuffmanCodec;

// Chat-like text of about length characters, cut to exactly that.
std::string ChatText(std::size_t length) {
    static constexpr const char* Words[] = {
        "hello", "there",  "anyone", "selling", "logs",   "for",   "ores",  "at",
        "the",   "bank",   "thanks", "see",     "you",    "later", "where", "is",
        "mill",  "lol",    "gg",     "ok",      "wood",   "fish",  "cheap", "trade",
        "me",    "please", "near",   "river",   "bridge", "5k"};
    mrth::test::SeededRandom random(80);
    std::string text;
    while (text.size() < length) {
        text += Words[random.below(std::size(Words))];
        text += random.below(8) == 0 ? ". " : " ";
    }
    text.resize(length);
    return text;
}

HuffmanCodec& Codec() {
    static HuffmanCodec codec = [] {
        HuffmanCodec built;
        if (!built.build(mrth::test::SampleHuffmanLengths())) std::abort();
        return built;
    }();
    return codec;
}

void SetCharsPerMicrosecond(benchmark::State& state, std::size_t characters) {
    state.counters["chars_per_us"] = benchmark::Counter(
        static_cast<double>(state.iterations() * characters) / 1e6, benchmark::Counter::kIsRate);
}

void BM_HuffmanDecode(benchmark::State& state) {
    const std::string text = ChatText(static_cast<std::size_t>(state.range(0)));
    Buffer encoded(text.size() * 4 + 2);
    Codec().encode(encoded, text);
    std::string decoded;
    for (auto _ : state) {
        encoded.setPosition(0);
        const bool ok = Codec().decode(encoded, decoded);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(decoded.data());
    }
    if (decoded != text) state.SkipWithError("round trip failed");
    SetCharsPerMicrosecond(state, text.size());
}
BENCHMARK(BM_HuffmanDecode)->Arg(80)->Arg(4096);

// The reference: the same number of bits as the encoded text, read one by
// one from a byte array and summed.
void BM_BitReadFloor(benchmark::State& state) {
    const std::string text = ChatText(static_cast<std::size_t>(state.range(0)));
    Buffer encoded(text.size() * 4 + 2);
    const std::uint64_t bytes = Codec().encode(encoded, text);
    const std::vector<std::uint8_t> data(encoded.data(), encoded.data() + bytes);
    const std::size_t bits = data.size() * 8;
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < bits; ++i) sum += (data[i >> 3] >> (7 - (i & 7))) & 1u;
        benchmark::DoNotOptimize(sum);
    }
    SetCharsPerMicrosecond(state, text.size());
}
BENCHMARK(BM_BitReadFloor)->Arg(80)->Arg(4096);

void BM_HuffmanEncode(benchmark::State& state) {
    const std::string text = ChatText(static_cast<std::size_t>(state.range(0)));
    Buffer out(text.size() * 4 + 2);
    for (auto _ : state) {
        out.setPosition(0);
        benchmark::DoNotOptimize(Codec().encode(out, text));
    }
    SetCharsPerMicrosecond(state, text.size());
}
BENCHMARK(BM_HuffmanEncode)->Arg(80)->Arg(4096);

// The reference: each byte through a 256-entry table, then a memcpy of the
// text into the output.
void BM_TableLookupMemcpy(benchmark::State& state) {
    const std::string text = ChatText(static_cast<std::size_t>(state.range(0)));
    std::array<std::uint8_t, 256> table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i ^ 0x20);
    std::vector<std::uint8_t> looked(text.size());
    std::vector<std::uint8_t> out(text.size() * 4 + 2);
    for (auto _ : state) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            looked[i] = table[static_cast<std::uint8_t>(text[i])];
        }
        std::memcpy(out.data(), looked.data(), looked.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetCharsPerMicrosecond(state, text.size());
}
BENCHMARK(BM_TableLookupMemcpy)->Arg(80)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
