#include "cachebuilder/HuffmanLengths.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <queue>
#include <tuple>

namespace mrth::test {
namespace {

// Huffman code lengths by merging the two lightest nodes until one is left;
// a node's depth is its code length.
std::vector<unsigned> HuffmanDepths(const std::vector<std::uint64_t>& weights) {
    const std::size_t symbols = weights.size();
    if (symbols == 1) return {1};
    struct Node {
        std::uint64_t weight;
        std::size_t order;  // ties: symbols first, in order, then merged nodes
        std::size_t index;
    };
    auto heavier = [](const Node& a, const Node& b) {
        return std::tie(a.weight, a.order) > std::tie(b.weight, b.order);
    };
    std::priority_queue<Node, std::vector<Node>, decltype(heavier)> queue(heavier);
    std::vector<std::size_t> parent(2 * symbols - 1, 0);
    for (std::size_t i = 0; i < symbols; ++i) queue.push({weights[i], i, i});
    std::size_t next = symbols;
    while (queue.size() > 1) {
        const Node a = queue.top();
        queue.pop();
        const Node b = queue.top();
        queue.pop();
        parent[a.index] = next;
        parent[b.index] = next;
        queue.push({a.weight + b.weight, next, next});
        ++next;
    }
    // Parents come after their children, so depths fill from the root down.
    const std::size_t root = next - 1;
    std::vector<unsigned> depth(next, 0);
    for (std::size_t i = root; i-- > 0;) depth[i] = depth[parent[i]] + 1;
    depth.resize(symbols);
    return depth;
}

}  // namespace

std::vector<std::uint8_t> BuildHuffmanLengths(std::span<const std::uint64_t> frequencies,
                                              unsigned maxBits) {
    if (frequencies.empty()) return {};
    std::vector<std::uint64_t> weights(frequencies.begin(), frequencies.end());
    for (std::uint64_t& weight : weights) weight = std::max<std::uint64_t>(weight, 1);
    // Equal weights give the shallowest code; no limit can go below it.
    maxBits =
        std::max<unsigned>(maxBits, static_cast<unsigned>(std::bit_width(weights.size() - 1)));
    for (;;) {
        const std::vector<unsigned> depths = HuffmanDepths(weights);
        if (*std::max_element(depths.begin(), depths.end()) <= maxBits) {
            return std::vector<std::uint8_t>(depths.begin(), depths.end());
        }
        // Too deep: flatten the distribution (towards all 1) and build again.
        for (std::uint64_t& weight : weights) weight = (weight + 1) / 2;
    }
}

std::vector<std::uint64_t> ByteFrequencies(std::string_view text) {
    std::vector<std::uint64_t> counts(256, 0);
    for (const char c : text) ++counts[static_cast<std::uint8_t>(c)];
    return counts;
}

std::vector<std::uint8_t> SampleHuffmanLengths() {
    static constexpr std::string_view Sample =
        "hello there! how are you doing today? i am fine, thanks for asking. "
        "anyone want to trade some logs for a few ores? selling bread and fish, cheap. "
        "meet me by the bank in the east town, near the fountain. thanks, see you there! "
        "does anybody know where the old mill is? it is west of the river, just past the bridge. "
        "lol that was close. gg everyone, well played. back in 5 minutes, brb. "
        "1 2 3 4 5 6 7 8 9 0 - + = ( ) [ ] : ; ' \" , . / \\ < > @ # $ % ^ & * _ ~ `";
    return BuildHuffmanLengths(ByteFrequencies(Sample));
}

}  // namespace mrth::test
