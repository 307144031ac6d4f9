/*
 * Builds fuzzer inputs that join a table of code lengths with texts encoded by that table. Seed
 * handles one table: it writes the count and the lengths, builds a codec from them and appends
 * each encoded text. BuildHuffmanFuzzSeeds calls it for the sample table, four random tables and
 * three damaged cases, eight seeds in all.
 */
#include "cachebuilder/HuffmanFuzzSeeds.h"

#include <algorithm>
#include <string>

#include "cachebuilder/HuffmanLengths.h"
#include "cachebuilder/SeededRandom.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"

namespace mrth::test {
namespace {

std::vector<std::uint8_t> Seed(const std::vector<std::uint8_t>& lengths,
                               const std::vector<std::string>& texts) {
    // The count needs two bytes because a full table has 256 lengths, stored as 1, 0.
    std::vector<std::uint8_t> seed(2 + lengths.size());
    seed[0] = static_cast<std::uint8_t>(lengths.size() >> 8);
    seed[1] = static_cast<std::uint8_t>(lengths.size());
    std::copy(lengths.begin(), lengths.end(), seed.begin() + 2);
    tarnwick::HuffmanCodec codec;
    // A table the codec refuses still makes a seed, with the lengths alone and no texts.
    if (!codec.build(lengths)) return seed;
    for (const std::string& text : texts) {
        // Four bytes per text byte hold codes of up to 32 bits; the other 10 are spare room.
        tarnwick::Buffer buffer(2 + text.size() * 4 + 8);
        static_cast<void>(codec.encode(buffer, text));
        seed.insert(seed.end(), buffer.data(), buffer.data() + buffer.position());
    }
    return seed;
}

}  // namespace

std::vector<std::vector<std::uint8_t>> BuildHuffmanFuzzSeeds(std::uint64_t seed) {
    SeededRandom random(seed);
    // Covers an empty text, a long run of one letter and multi-byte UTF-8 characters. The last
    // literal is split before the 3 because the hex escape would otherwise take it in as another
    // digit.
    const std::vector<std::string> chat{"hello there", "", "Selling logs, 5 each!",
                                        std::string(150, 'a'),
                                        "caf\xC3\xA9 \xE2\x82\xAC"
                                        "3"};
    std::vector<std::vector<std::uint8_t>> seeds;
    const std::vector<std::uint8_t> sample = SampleHuffmanLengths();
    seeds.push_back(Seed(sample, chat));
    for (int table = 0; table < 4; ++table) {
        // The last table has only 40 symbols, so the lower-case letters of its texts (97 and up)
        // lie outside it.
        std::vector<std::uint64_t> frequencies(table == 3 ? 40 : 256);
        for (std::uint64_t& frequency : frequencies) frequency = random.below(500);
        std::vector<std::uint8_t> lengths = BuildHuffmanLengths(frequencies);
        if (table == 2) {
            for (std::uint8_t& length : lengths) {
                if (random.below(3) == 0) length = 0;  // an incomplete code
            }
        }
        std::string text;
        for (std::uint32_t i = random.below(60); i > 0; --i) {
            text.push_back(static_cast<char>('a' + random.below(26)));
        }
        seeds.push_back(Seed(lengths, {text, "abc"}));
    }
    // Damaged: a cut bit string, a length of 33, codes over one another.
    std::vector<std::uint8_t> cut = Seed(sample, {"a text cut short"});
    // Takes the bytes from the end, where the encoded text lies; the table in front stays whole.
    cut.erase(cut.end() - 3, cut.end());
    seeds.push_back(cut);
    std::vector<std::uint8_t> tooLong = sample;
    // BuildHuffmanLengths stops at 32 by default, so 33 has to be set by hand.
    tooLong['e'] = 33;
    seeds.push_back(Seed(tooLong, {}));
    std::vector<std::uint8_t> overfull = sample;
    // Two codes of one bit already use up the whole code space, while the other symbols keep their
    // lengths too.
    overfull['e'] = 1;
    overfull['t'] = 1;
    seeds.push_back(Seed(overfull, {}));
    return seeds;
}

}  // namespace mrth::test
