/*
 * Decodes one packet at a time into float samples for Decode's caller. The mode picks the block
 * size; DecodeFloor then DecodeResidue read the shared bit reader in stream order, and
 * RenderFloor, which reads no bits, scales the summed residue before the inverse transform. The
 * windowed block is overlapped with the second half of the one before, then swapped into its
 * place, so packets must come in order. A block with an unused floor skips the spectrum work but
 * still advances the overlap state.
 */
#include "tarnwick/morvith3/sound/VorbisPacketDecoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace mrth::tarnwick {
namespace {

// Indexed by multiplier - 1. Range times multiplier is 256, 256, 258 or 256, so a resolved height
// times its multiplier spans about the 256 steps of the dB table.
constexpr std::int32_t FloorRanges[4] = {256, 128, 86, 64};

// Vorbis I's floor1_inverse_dB_table: 256 steps of 35/64 dB up to 1.0.
const std::array<float, 256>& InverseDbTable() {
    // Built once, on the first call. Entry 255 is 10^0 = 1.0; entry 0 is about 1.06e-7.
    static const std::array<float, 256> table = [] {
        std::array<float, 256> values{};
        for (int i = 0; i < 256; ++i)
            values[static_cast<std::size_t>(i)] =
                static_cast<float>(std::pow(10.0, (i - 255) * (35.0 / 64.0) / 20.0));
        return values;
    }();
    return table;
}

// The height at x on the line between two points, in integers. The division works on the magnitude
// of dy, so rising and falling lines both round towards y0: from (0, 10) to (8, 5), x = 3 gives 15
// / 8 = 1 and so 9.
std::int32_t RenderPoint(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                         std::int32_t x) {
    // Widened before the multiplication: with heights up to 2^24 and x up to 2^15 the product does
    // not fit 32 bits.
    const std::int64_t dy = std::int64_t{y1} - y0;
    const std::int64_t adx = std::int64_t{x1} - x0;
    if (adx <= 0) return y0;  // only a refused setup repeats x values
    const std::int64_t offset = std::llabs(dy) * (x - x0) / adx;
    const std::int64_t y = dy < 0 ? y0 - offset : y0 + offset;
    // Out of any floor's range only for made-up packets; kept bounded.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(y, -(1 << 24), 1 << 24));
}

// Multiplies v[x] by the curve's amplitude for x in [x0, min(x1, n)).
void RenderLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, float* v,
                std::int32_t n) {
    const std::int32_t adx = x1 - x0;
    const std::int32_t end = std::min(x1, n);
    // A line that starts at or past the block's end has no coefficient to scale; without this the
    // write to v[x0] would land outside.
    if (adx <= 0 || x0 >= end) return;
    const std::array<float, 256>& table = InverseDbTable();
    // Heights outside the table are held to its ends, so the index stays valid for whatever the
    // packet gave.
    const auto amplitude = [&](std::int32_t y) {
        return table[static_cast<std::size_t>(std::clamp(y, 0, 255))];
    };
    const std::int32_t dy = y1 - y0;
    // An integer line walk: each step adds base, or sy (one further from zero) when the error
    // reaches adx. From height 10 to 3 over 3 steps, base is -2, sy -3 and ady 1, so the heights
    // are 10, 8, 6, and the next would be exactly 3.
    const std::int32_t base = dy / adx;
    const std::int32_t sy = dy < 0 ? base - 1 : base + 1;
    const std::int32_t ady = std::abs(dy) - std::abs(base) * adx;
    std::int32_t y = y0;
    std::int32_t err = 0;
    // x0 is drawn here and x1 is left to the next line, so a coefficient where two lines meet is
    // scaled once.
    v[x0] *= amplitude(y);
    for (std::int32_t x = x0 + 1; x < end; ++x) {
        err += ady;
        if (err >= adx) {
            err -= adx;
            y += sy;
        } else {
            y += base;
        }
        v[x] *= amplitude(y);
    }
}

}  // namespace

// The vectors take the long block's size, which the setup keeps at or above the short one. Two
// long blocks yield the longest result, (n + n) / 4 = n / 2 samples. m_classes has spare room for
// a last classword that reaches past the final partition.
VorbisPacketDecoder::VorbisPacketDecoder(const VorbisSetup& setup) : m_setup(setup) {
    const auto longSize = static_cast<std::size_t>(setup.BlockSize(1));
    m_block.resize(longSize);
    m_previous.resize(longSize);
    m_scratch.resize(longSize);
    m_result.reserve(longSize / 2);
    m_classes.resize(setup.MaxClassifications());
}

// Reads the raw floor values into m_floorY in the order of the setup's x list: the two end points
// first, then each partition's. They are offsets against a prediction from index 2 on, and
// RenderFloor turns them into heights.
bool VorbisPacketDecoder::DecodeFloor(const VorbisFloor& floor) {
    if (m_reader.ReadBit() == 0) return false;
    const std::vector<VorbisCodebook>& books = m_setup.Codebooks();
    const std::int32_t range = FloorRanges[floor.multiplier - 1];
    const int bits = VorbisILog(static_cast<std::uint32_t>(range - 1));
    m_floorY[0] = static_cast<std::int32_t>(m_reader.ReadBits(bits));
    m_floorY[1] = static_cast<std::int32_t>(m_reader.ReadBits(bits));
    std::int32_t offset = 2;
    for (std::int32_t p = 0; p < floor.partitions; ++p) {
        const std::size_t cls = floor.partitionClass[static_cast<std::size_t>(p)];
        const int dimensions = floor.classDimensions[cls];
        const int subclassBits = floor.classSubclasses[cls];
        const std::int32_t subclassMask = (1 << subclassBits) - 1;
        std::int32_t value = 0;
        // One masterbook value holds the subclass of each dimension, lowest bits first: with 2
        // subclass bits, 6 gives subclass 2, then 1. With none, value stays 0 and subclass 0
        // serves them all.
        if (subclassBits > 0) {
            value = books[static_cast<std::size_t>(floor.classMasterbook[cls])].DecodeScalar(m_reader);
            if (value < 0) return false;
        }
        for (int j = 0; j < dimensions; ++j) {
            const std::int16_t book = floor.subclassBooks[cls][static_cast<std::size_t>(value & subclassMask)];
            value >>= subclassBits;
            std::int32_t y = 0;
            // A dimension without a book gets 0, which RenderFloor takes as a point lying on the
            // predicted line.
            if (book >= 0) {
                y = books[static_cast<std::size_t>(book)].DecodeScalar(m_reader);
                if (y < 0) return false;
            }
            m_floorY[offset + j] = y;
        }
        offset += dimensions;
    }
    // The plain bit reads above are not checked one by one; this turns a packet that ended among
    // them into a silent block.
    return !m_reader.EndOfPacket();
}

// Works in two passes: the first resolves heights in list order, where both neighbours of a point
// have lower indices and are already final; the second draws lines in x order between the flagged
// points.
void VorbisPacketDecoder::RenderFloor(const VorbisFloor& floor, std::int32_t half, float* out) {
    const std::int32_t range = FloorRanges[floor.multiplier - 1];
    m_finalY[0] = m_floorY[0];
    m_finalY[1] = m_floorY[1];
    m_step2[0] = m_step2[1] = true;
    for (std::int32_t i = 2; i < floor.values; ++i) {
        const std::size_t index = static_cast<std::size_t>(i);
        const std::size_t low = floor.lowNeighbour[index];
        const std::size_t high = floor.highNeighbour[index];
        const std::int32_t predicted = RenderPoint(floor.x[low], m_finalY[low], floor.x[high],
                                                   m_finalY[high], floor.x[index]);
        const std::int32_t value = m_floorY[i];
        const std::int32_t highRoom = range - predicted;
        const std::int32_t lowRoom = predicted;
        // Values below room alternate around the prediction, and larger ones run on to the side
        // with space left. With range 256 and prediction 100, room is 200: 5 gives 97, 6 gives
        // 103, 199 gives 0 and 200 gives 200.
        const std::int32_t room = std::min(highRoom, lowRoom) * 2;
        // The point gets no corner of its own, but its height is stored because later points may
        // be predicted from it.
        if (value == 0) {
            m_step2[i] = false;
            m_finalY[i] = predicted;
            continue;
        }
        // A point off its predicted line needs both neighbours as corners too, even where one was
        // itself coded as 0.
        m_step2[low] = m_step2[high] = m_step2[i] = true;
        if (value >= room) {
            m_finalY[i] = highRoom > lowRoom ? value - lowRoom + predicted
                                             : predicted - value + highRoom - 1;
        } else {
            m_finalY[i] = (value & 1) != 0 ? predicted - (value + 1) / 2 : predicted + value / 2;
        }
    }
    // The sorted list begins with x = 0, so the curve starts at the first coefficient.
    std::int32_t lx = 0;
    std::int32_t ly = m_finalY[floor.sorted[0]] * floor.multiplier;
    for (std::int32_t i = 1; i < floor.values; ++i) {
        const std::size_t at = floor.sorted[static_cast<std::size_t>(i)];
        if (!m_step2[at]) continue;
        const std::int32_t hy = m_finalY[at] * floor.multiplier;
        const std::int32_t hx = floor.x[at];
        RenderLine(lx, ly, hx, hy, out, half);
        lx = hx;
        ly = hy;
    }
    // Beyond the last x the curve stays level up to the end of the spectrum.
    if (lx < half) RenderLine(lx, ly, half, ly, out, half);
}

// Adds the residue vectors into out, in up to eight passes that refine the same partitions. When
// the packet ends, it returns and what was added so far stays in use.
void VorbisPacketDecoder::DecodeResidue(const VorbisResidue& residue, std::int32_t half,
                                        float* out) {
    const std::int32_t begin = std::min(residue.begin, half);
    const std::int32_t end = std::min(residue.end, half);
    if (end <= begin) return;
    const std::int32_t size = residue.partitionSize;
    const std::int32_t partitions = (end - begin) / size;
    if (partitions == 0) return;
    const std::vector<VorbisCodebook>& books = m_setup.Codebooks();
    const VorbisCodebook& classbook = books[static_cast<std::size_t>(residue.classbook)];
    const std::int32_t perWord = classbook.Dimensions();
    const std::int32_t classifications = residue.classifications;
    std::int32_t* classes = m_classes.data();
    for (std::size_t pass = 0; pass < 8; ++pass) {
        std::int32_t partition = 0;
        while (partition < partitions) {
            // Classwords stand in the stream only in the first pass, each ahead of the partitions
            // it covers; later passes reuse the stored classes.
            if (pass == 0) {
                std::int32_t word = classbook.DecodeScalar(m_reader);
                if (word < 0) return;
                // The word is a number in base classifications with the last partition in its
                // lowest digit: with 3 classes and 2 partitions per word, 5 gives classes 1 and 2.
                // All perWord digits are stored, even past the last partition.
                for (std::int32_t i = perWord - 1; i >= 0; --i) {
                    classes[partition + i] = word % classifications;
                    word /= classifications;
                }
            }
            for (std::int32_t i = 0; i < perWord && partition < partitions; ++i, ++partition) {
                const std::int16_t bookId =
                    residue.books[static_cast<std::size_t>(classes[partition])][pass];
                if (bookId < 0) continue;
                const VorbisCodebook& book = books[static_cast<std::size_t>(bookId)];
                const std::int32_t dimensions = book.Dimensions();
                float* v = out + begin + partition * size;
                if (residue.interleaved) {
                    // Each vector is spread over the partition at a distance of step: with size 8
                    // and 2 dimensions, vector j adds to v[j] and v[j + 4].
                    const std::int32_t step = size / dimensions;
                    for (std::int32_t j = 0; j < step; ++j) {
                        const float* values = book.DecodeVector(m_reader);
                        if (values == nullptr) return;
                        for (std::int32_t k = 0; k < dimensions; ++k) v[j + k * step] += values[k];
                    }
                } else {
                    std::int32_t j = 0;
                    while (j < size) {
                        const float* values = book.DecodeVector(m_reader);
                        if (values == nullptr) return;
                        // The last vector may be longer than what is left: size 10 with 4
                        // dimensions takes 4, 4 and 2 values, so the next partition is not
                        // touched.
                        const std::int32_t count = std::min(dimensions, size - j);
                        for (std::int32_t k = 0; k < count; ++k) v[j + k] += values[k];
                        j += count;
                    }
                }
            }
        }
    }
}

std::span<const float> VorbisPacketDecoder::Decode(std::span<const std::uint8_t> packet) {
    m_reader.Start(packet);
    m_reader.Consume(1);  // the packet type, not compared
    const std::uint32_t modeNumber = m_reader.ReadBits(m_setup.ModeBits());
    // Returns before any overlap state changes, so the next packet still joins the last decoded
    // block.
    if (m_reader.EndOfPacket() || modeNumber >= m_setup.Modes().size()) return {};
    const VorbisMode& mode = m_setup.Modes()[modeNumber];
    const int flag = mode.blockFlag ? 1 : 0;
    const std::int32_t n = m_setup.BlockSize(flag);
    const std::int32_t half = n / 2;
    const std::int32_t shortSize = m_setup.BlockSize(0);
    bool previousLong = false;
    bool nextLong = false;
    if (mode.blockFlag) {
        previousLong = m_reader.ReadBit() != 0;
        nextLong = m_reader.ReadBit() != 0;
    }
    // A long block meets a short neighbour with a short slope around its
    // quarter point.
    const bool shortLeft = mode.blockFlag && !previousLong;
    const bool shortRight = mode.blockFlag && !nextLong;
    // With n = 2048 and a short size of 256 the left slope covers 448 to 575, centred on 512, and
    // the right slope 1472 to 1599.
    const std::int32_t leftStart = shortLeft ? n / 4 - shortSize / 4 : 0;
    const std::int32_t leftLength = shortLeft ? shortSize / 2 : half;
    const float* leftSlope = m_setup.WindowSlope(shortLeft ? 0 : flag);
    const std::int32_t rightStart = shortRight ? n * 3 / 4 - shortSize / 4 : half;
    const std::int32_t rightLength = shortRight ? shortSize / 2 : half;
    const float* rightSlope = m_setup.WindowSlope(shortRight ? 0 : flag);
    const std::int32_t rightEnd = rightStart + rightLength;

    const VorbisMapping& mapping = m_setup.Mappings()[static_cast<std::size_t>(mode.mapping)];
    const VorbisFloor& floor =
        m_setup.Floors()[mapping.submapFloor[static_cast<std::size_t>(mapping.mux)]];
    const bool silent = !DecodeFloor(floor);
    float* v = m_block.data();
    if (!silent) {
        // Residues are added, so the spectrum must start at zero; m_block still holds an older
        // block after the swap.
        std::fill_n(v, half, 0.0f);
        for (std::int32_t s = 0; s < mapping.submaps; ++s) {
            DecodeResidue(
                m_setup.Residues()[mapping.submapResidue[static_cast<std::size_t>(s)]], half, v);
        }
        RenderFloor(floor, half, v);
        m_setup.Imdct(flag).Inverse(v, m_scratch.data());
        // Zero before the left slope and after the right one; samples between the two slopes keep
        // their level. The right slope is the rising table read backwards.
        std::fill_n(v, leftStart, 0.0f);
        for (std::int32_t i = 0; i < leftLength; ++i) v[leftStart + i] *= leftSlope[i];
        for (std::int32_t i = 0; i < rightLength; ++i)
            v[rightStart + i] *= rightSlope[rightLength - 1 - i];
        std::fill(v + rightEnd, v + n, 0.0f);
    }

    m_result.clear();
    if (m_previousSize != 0) {
        // From centre to centre is a quarter of each block: 2048 followed by 256 gives 576
        // samples.
        const std::int32_t length = (m_previousSize + n) / 4;
        m_result.resize(static_cast<std::size_t>(length), 0.0f);
        float* result = m_result.data();
        if (!m_previousSilent) {
            // The previous block's right half begins at its centre. Past its right slope it is
            // zero, and the resize above has already put zeros there.
            const float* previous = m_previous.data() + m_previousSize / 2;
            const std::int32_t count = std::min(m_previousRightLength, length);
            std::copy_n(previous, count, result);
        }
        // Aligns this block's centre with the result's end: k = half - 1 lands on the last sample.
        // For a short block of 256 after one of 2048, k = 0 lands on result[448].
        if (!silent) {
            // Blocks whose flags disagree with their neighbours' sizes only
            // come from made-up packets: nothing lands outside the result.
            for (std::int32_t k = std::max(leftStart, half - length); k < half; ++k)
                result[length - half + k] += v[k];
        }
    }
    // Exchanging the vectors saves a copy. A silent block leaves stale data in m_previous, which
    // m_previousSilent keeps from being read.
    std::swap(m_block, m_previous);
    m_previousRightLength = rightEnd - half;
    m_previousSize = n;
    m_previousSilent = silent;
    return m_result;
}

}  // namespace mrth::tarnwick
