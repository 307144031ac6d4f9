/*
 * Parses the setup shared by the samples and builds the tables their decoding needs. Decode reads
 * the parts in stream order from one bit reader, and each part is checked against the lists read
 * before it: floors and residues name codebooks, mappings name floors and residues, modes name
 * mappings. The packet decoder indexes by these numbers without checking them again, so a bad one
 * must be refused here. MakeTables runs last, since it needs the block sizes, residues and
 * codebooks.
 */
#include "tarnwick/morvith3/sound/VorbisSetup.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mrth::tarnwick {
namespace {

// Lets a part make its reads unchecked and test once afterwards; where it returns true, the error
// text is already set.
bool Ended(const VorbisBitReader& reader, const char* where, std::string& error) {
    if (!reader.EndOfPacket()) return false;
    error = std::string("the setup ends inside ") + where;
    return true;
}

}  // namespace

// Returns null with a reason on the first part that fails. Each list's count is stored less one,
// so there is at least one codebook, floor, residue, mapping and mode.
std::unique_ptr<VorbisSetup> VorbisSetup::Decode(std::span<const std::uint8_t> bytes,
                                                 std::string& error) {
    auto setup = std::make_unique<VorbisSetup>();
    VorbisBitReader reader;
    reader.Start(bytes);
    const auto e0 = static_cast<int>(reader.ReadBits(4));
    const auto e1 = static_cast<int>(reader.ReadBits(4));
    if (Ended(reader, "its block sizes", error)) return nullptr;
    // These limits also keep both sizes within what VorbisImdct accepts, and the order lets the
    // packet decoder size its buffers by the long block alone.
    if (e0 < MinBlockExponent || e1 > MaxBlockExponent || e0 > e1) {
        error = VorbisMessage("block exponents %lld and %lld (6 to 13, the short one first)", e0, e1);
        return nullptr;
    }
    // Exponents 8 and 11 give blocks of 256 and 2048 samples.
    setup->m_blockSize = {1 << e0, 1 << e1};

    const std::uint32_t codebooks = reader.ReadBits(8) + 1;
    VorbisSetupBudget budget;
    setup->m_codebooks.resize(codebooks);
    for (std::uint32_t i = 0; i < codebooks; ++i) {
        if (!setup->m_codebooks[i].Read(reader, budget, error)) {
            error = VorbisMessage("codebook %lld: ", i) + error;
            return nullptr;
        }
    }
    // The time-domain transforms: placeholders, skipped.
    const std::uint32_t times = reader.ReadBits(6) + 1;
    // The fields carry nothing that is used, but their bits must be passed over for the floors to
    // be read from the right place.
    for (std::uint32_t i = 0; i < times; ++i) reader.Consume(16);

    const std::uint32_t floors = reader.ReadBits(6) + 1;
    setup->m_floors.resize(floors);
    for (std::uint32_t i = 0; i < floors; ++i) {
        reader.Consume(16);  // the floor type: always read as type 1
        if (!setup->ReadFloor(reader, setup->m_floors[i], error)) {
            // The helper gives the reason and the caller puts the part's index in front of it.
            error = VorbisMessage("floor %lld: ", i) + error;
            return nullptr;
        }
    }
    const std::uint32_t residues = reader.ReadBits(6) + 1;
    setup->m_residues.resize(residues);
    for (std::uint32_t i = 0; i < residues; ++i) {
        if (!setup->ReadResidue(reader, setup->m_residues[i], error)) {
            error = VorbisMessage("residue %lld: ", i) + error;
            return nullptr;
        }
    }
    const std::uint32_t mappings = reader.ReadBits(6) + 1;
    setup->m_mappings.resize(mappings);
    for (std::uint32_t i = 0; i < mappings; ++i) {
        reader.Consume(16);  // the mapping type: always read as type 0
        if (!setup->ReadMapping(reader, setup->m_mappings[i], error)) {
            error = VorbisMessage("mapping %lld: ", i) + error;
            return nullptr;
        }
    }
    if (!setup->ReadModes(reader, error)) return nullptr;
    setup->MakeTables();
    return setup;
}

// Reads one floor: the class of each partition, the classes' books, then the x positions. From
// these it prepares the drawing order and the neighbours that RenderFloor uses for every packet.
bool VorbisSetup::ReadFloor(VorbisBitReader& reader, VorbisFloor& floor,
                            std::string& error) const {
    const auto books = static_cast<std::int32_t>(m_codebooks.size());
    floor.partitions = static_cast<std::int32_t>(reader.ReadBits(5));
    int classes = 0;
    for (std::int32_t i = 0; i < floor.partitions; ++i) {
        const auto partitionClass = static_cast<std::uint8_t>(reader.ReadBits(4));
        floor.partitionClass[static_cast<std::size_t>(i)] = partitionClass;
        // The stream describes each class up to the highest one named, including those no
        // partition uses: partitions of classes 0 and 2 are followed by three descriptions.
        classes = std::max(classes, partitionClass + 1);
    }
    for (int c = 0; c < classes; ++c) {
        const auto index = static_cast<std::size_t>(c);
        floor.classDimensions[index] = static_cast<std::uint8_t>(reader.ReadBits(3) + 1);
        floor.classSubclasses[index] = static_cast<std::uint8_t>(reader.ReadBits(2));
        // -1 stands for no masterbook; DecodeFloor reads one only when the class has subclass
        // bits.
        floor.classMasterbook[index] = -1;
        if (floor.classSubclasses[index] != 0) {
            floor.classMasterbook[index] = static_cast<std::int16_t>(reader.ReadBits(8));
            if (floor.classMasterbook[index] >= books) {
                error = VorbisMessage("class %lld names codebook %lld", c, floor.classMasterbook[index]);
                return false;
            }
        }
        for (int s = 0; s < 1 << floor.classSubclasses[index]; ++s) {
            // Stored plus one, so 0 becomes -1, a subclass without a book whose values are read as
            // 0.
            const auto book = static_cast<std::int16_t>(static_cast<int>(reader.ReadBits(8)) - 1);
            if (book >= books) {
                error = VorbisMessage("class %lld names codebook %lld", c, book);
                return false;
            }
            floor.subclassBooks[index][static_cast<std::size_t>(s)] = book;
        }
    }
    // 1 to 4, which the packet decoder uses less one as an index into its four ranges.
    floor.multiplier = static_cast<std::int32_t>(reader.ReadBits(2)) + 1;
    const int rangeBits = static_cast<int>(reader.ReadBits(4));
    floor.x[0] = 0;
    // One above the largest x that rangeBits can hold: 7 bits give 128, and the other points lie
    // in 0 to 127. The first two points thus enclose the rest.
    floor.x[1] = 1 << rangeBits;
    floor.values = 2;
    for (std::int32_t i = 0; i < floor.partitions; ++i) {
        const std::uint8_t dimensions =
            floor.classDimensions[floor.partitionClass[static_cast<std::size_t>(i)]];
        // Tested before the partition's values are written, since the arrays have a fixed size of
        // MaxValues.
        if (floor.values + dimensions > VorbisFloor::MaxValues) {
            error = VorbisMessage("more than %lld values", VorbisFloor::MaxValues);
            return false;
        }
        for (int j = 0; j < dimensions; ++j)
            floor.x[static_cast<std::size_t>(floor.values++)] =
                static_cast<std::int32_t>(reader.ReadBits(rangeBits));
    }
    if (Ended(reader, "a floor", error)) return false;

    // Vorbis I forbids repeated x values; the curve is drawn in x order.
    const auto count = static_cast<std::size_t>(floor.values);
    for (std::size_t i = 0; i < count; ++i) floor.sorted[i] = static_cast<std::uint8_t>(i);
    // Sorts indices and leaves x alone, because packets code the heights in list order and the
    // neighbours below depend on that order too.
    std::sort(floor.sorted.begin(), floor.sorted.begin() + static_cast<std::ptrdiff_t>(count),
              [&](std::uint8_t a, std::uint8_t b) { return floor.x[a] < floor.x[b]; });
    // Equal values are adjacent once sorted. A repeat would make a line of zero length and leave a
    // point without a neighbour strictly on each side.
    for (std::size_t i = 1; i < count; ++i) {
        if (floor.x[floor.sorted[i]] == floor.x[floor.sorted[i - 1]]) {
            error = VorbisMessage("the x value %lld twice", floor.x[floor.sorted[i]]);
            return false;
        }
    }
    // Finds the nearest x on either side among earlier points only, as those are the heights known
    // when point i is resolved. For x = 0, 128, 64, 32 the last point gets 0 and 64 as neighbours,
    // at indices 0 and 2.
    for (std::size_t i = 2; i < count; ++i) {
        std::size_t low = 0;
        std::size_t high = 1;
        for (std::size_t j = 0; j < i; ++j) {
            if (floor.x[j] < floor.x[i] && floor.x[j] > floor.x[low]) low = j;
            if (floor.x[j] > floor.x[i] && floor.x[j] < floor.x[high]) high = j;
        }
        floor.lowNeighbour[i] = static_cast<std::uint8_t>(low);
        floor.highNeighbour[i] = static_cast<std::uint8_t>(high);
    }
    return true;
}

// Reads one residue: its range, its partitions, the classbook, and for each class the book to use
// in each of the eight passes.
bool VorbisSetup::ReadResidue(VorbisBitReader& reader, VorbisResidue& residue,
                              std::string& error) const {
    const auto books = static_cast<std::int32_t>(m_codebooks.size());
    // Type 0 spreads its vectors over the partition; any other type is decoded as consecutive
    // values.
    residue.interleaved = reader.ReadBits(16) == 0;
    residue.begin = static_cast<std::int32_t>(reader.ReadBits(24));
    residue.end = static_cast<std::int32_t>(reader.ReadBits(24));
    residue.partitionSize = static_cast<std::int32_t>(reader.ReadBits(24)) + 1;
    residue.classifications = static_cast<std::int32_t>(reader.ReadBits(6)) + 1;
    residue.classbook = static_cast<std::int32_t>(reader.ReadBits(8));
    if (residue.classbook >= books) {
        error = VorbisMessage("the classbook is codebook %lld", residue.classbook);
        return false;
    }
    // Every partition's class must be a value of the classbook's codewords:
    // classifications^dimensions of them at most.
    const VorbisCodebook& classbook = m_codebooks[static_cast<std::size_t>(residue.classbook)];
    // 10 classes in 2 dimensions need 100 codewords, so a classbook of 64 entries is refused.
    // Testing after each factor keeps the product small enough not to overflow.
    std::uint64_t classWords = 1;
    for (std::int32_t d = 0; d < classbook.Dimensions(); ++d) {
        classWords *= static_cast<std::uint64_t>(residue.classifications);
        if (classWords > static_cast<std::uint64_t>(classbook.Entries())) {
            error = VorbisMessage("%lld classes in %lld dimensions outnumber the classbook's entries",
                         residue.classifications, classbook.Dimensions());
            return false;
        }
    }
    // The pass masks of all classes come before the first book number, hence two loops. Low bits 5
    // and high bits 1 make 13, so that class has books in passes 0, 2 and 3.
    std::array<std::uint32_t, 64> cascade{};
    for (std::int32_t c = 0; c < residue.classifications; ++c) {
        const std::uint32_t low = reader.ReadBits(3);
        const std::uint32_t high = reader.ReadBit() != 0 ? reader.ReadBits(5) : 0;
        cascade[static_cast<std::size_t>(c)] = high << 3 | low;
    }
    // -1 makes DecodeResidue skip the partition in that pass.
    for (auto& passes : residue.books) passes.fill(-1);
    for (std::int32_t c = 0; c < residue.classifications; ++c) {
        for (int pass = 0; pass < 8; ++pass) {
            if ((cascade[static_cast<std::size_t>(c)] >> pass & 1) == 0) continue;
            const auto book = static_cast<std::int16_t>(reader.ReadBits(8));
            // The index is tested first, so HasValues is asked only of a book that exists.
            // DecodeResidue needs vectors from these books, not just entry numbers.
            if (book >= books || !m_codebooks[static_cast<std::size_t>(book)].HasValues()) {
                error = VorbisMessage("class %lld reads codebook %lld, which has no vectors", c, book);
                return false;
            }
            residue.books[static_cast<std::size_t>(c)][static_cast<std::size_t>(pass)] = book;
        }
    }
    return !Ended(reader, "a residue", error);
}

// Reads which floor and residue each submap uses, and which submap the single channel belongs to.
bool VorbisSetup::ReadMapping(VorbisBitReader& reader, VorbisMapping& mapping,
                              std::string& error) const {
    mapping.submaps = reader.ReadBit() != 0 ? static_cast<std::int32_t>(reader.ReadBits(4)) + 1 : 1;
    if (reader.ReadBit() != 0) {
        // Coupling steps: with one channel their magnitude and angle fields
        // are 0 bits wide.
        reader.Consume(8);
    }
    reader.Consume(2);  // reserved
    mapping.mux = 0;
    // With one submap the stream has no mux field; reading one would shift everything after it.
    if (mapping.submaps > 1) {
        mapping.mux = static_cast<std::int32_t>(reader.ReadBits(4));
        if (mapping.mux >= mapping.submaps) {
            error = VorbisMessage("the channel's submap %lld of %lld", mapping.mux, mapping.submaps);
            return false;
        }
    }
    for (std::int32_t s = 0; s < mapping.submaps; ++s) {
        reader.Consume(8);  // the time configuration, unused
        const std::uint32_t floor = reader.ReadBits(8);
        const std::uint32_t residue = reader.ReadBits(8);
        // The lists are complete by now, so a number that passes here stays valid for the setup's
        // life. Both were read from 8 bits and fit the narrower fields.
        if (floor >= m_floors.size() || residue >= m_residues.size()) {
            error = VorbisMessage("submap %lld names floor or residue %lld", s,
                         static_cast<long long>(std::max(floor, residue)));
            return false;
        }
        mapping.submapFloor[static_cast<std::size_t>(s)] = static_cast<std::uint8_t>(floor);
        mapping.submapResidue[static_cast<std::size_t>(s)] = static_cast<std::uint8_t>(residue);
    }
    return !Ended(reader, "a mapping", error);
}

// Reads the modes, each a block size flag and a mapping, and works out how many bits a packet
// spends on its mode number.
bool VorbisSetup::ReadModes(VorbisBitReader& reader, std::string& error) {
    const std::uint32_t modes = reader.ReadBits(6) + 1;
    m_modes.resize(modes);
    for (std::uint32_t i = 0; i < modes; ++i) {
        VorbisMode& mode = m_modes[i];
        mode.blockFlag = reader.ReadBit() != 0;
        reader.Consume(16);  // window type
        reader.Consume(16);  // transform type
        mode.mapping = static_cast<std::int32_t>(reader.ReadBits(8));
        // Tested in each round before the mapping number is judged, so a cut-off setup is reported
        // as such and not as a bad mapping.
        if (Ended(reader, "the modes", error)) return false;
        if (static_cast<std::size_t>(mode.mapping) >= m_mappings.size()) {
            error = VorbisMessage("mode %lld names mapping %lld", i, mode.mapping);
            return false;
        }
    }
    // One mode needs no bits and two need one. Five need three, which can also hold 5 to 7, so
    // Decode still compares the number with the list's size.
    m_modeBits = VorbisILog(modes - 1);
    return true;
}

// Makes the transform and the rising window slope for both block sizes, and the room that residue
// classes need.
void VorbisSetup::MakeTables() {
    for (int flag = 0; flag < 2; ++flag) {
        const std::int32_t n = m_blockSize[static_cast<std::size_t>(flag)];
        m_imdct[static_cast<std::size_t>(flag)] = std::make_unique<VorbisImdct>(n);
        // The power-complementary slope: sin(π/2 sin²((i + 1/2) / L × π/2)).
        std::vector<float>& slope = m_slope[static_cast<std::size_t>(flag)];
        const std::int32_t length = n / 2;
        slope.resize(static_cast<std::size_t>(length));
        for (std::int32_t i = 0; i < length; ++i) {
            // The squares of the slope at i and at length - 1 - i add up to 1, as the inner term
            // becomes s² and 1 - s². This is what lets a falling slope and the next rising one
            // join at constant level.
            const double s = std::sin((i + 0.5) / length * std::numbers::pi / 2);
            slope[static_cast<std::size_t>(i)] =
                static_cast<float>(std::sin(std::numbers::pi / 2 * s * s));
        }
    }
    // The long block has the most partitions, so its count covers short blocks too.
    const std::int32_t half = m_blockSize[1] / 2;
    for (const VorbisResidue& residue : m_residues) {
        const std::size_t partitions =
            static_cast<std::size_t>(half / std::max<std::int32_t>(residue.partitionSize, 1));
        const auto perWord = static_cast<std::size_t>(
            m_codebooks[static_cast<std::size_t>(residue.classbook)].Dimensions());
        // A last classword may start at the final partition and still write perWord classes. With
        // 1024 coefficients, partitions of 32 and 2 classes per word, the room is 32 + 2 = 34.
        m_maxClassifications = std::max(m_maxClassifications, partitions + perWord);
    }
}

}  // namespace mrth::tarnwick
