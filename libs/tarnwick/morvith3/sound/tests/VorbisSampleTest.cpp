// The music-sample container and its decoding over the archive's setup:
// packet lengths, loop ends, counts that cut or pad the decode, the
// budget, and what is refused (under ASan: nothing read or written out of
// bounds, nothing giant allocated).
#include <gtest/gtest.h>

#include <limits>

#include "cachebuilder/InMemoryArchive.h"
#include "tarnwick/morvith3/sound/VorbisBitReader.h"
#include "tarnwick/morvith3/sound/VorbisSample.h"
#include "tarnwick/morvith3/sound/VorbisSetup.h"
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"
#include "testsupport/CapturedLog.h"
#include "vorbissample/VorbisArchive.h"
#include "vorbissample/VorbisSample.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::EncodedSample;
using mrth::test::SampleFileRecord;

// Bits of a setup rewritten in place, least significant first as Vorbis
// packs them.
void PatchBits(std::vector<std::uint8_t>& bytes, std::size_t at, int width, std::uint32_t value) {
    // The field may start and end anywhere within a byte. Value 5 in 4 bits at bit 6 sets bit 6 of
    // byte 0, clears bit 7, sets bit 0 of byte 1 and clears bit 1. The caller keeps the field
    // inside the vector.
    for (int i = 0; i < width; ++i, ++at) {
        const auto bit = static_cast<std::uint8_t>(1u << (at % 8));
        if ((value >> i & 1) != 0) {
            bytes[at / 8] |= bit;
        } else {
            // Zeros have to be written too, because the field still holds its old bits.
            bytes[at / 8] &= static_cast<std::uint8_t>(~bit);
        }
    }
}

// Where residue 0's end field lies in a setup: past the codebooks, the
// time placeholders and the floors, then the residue's type and begin.
std::size_t ResidueEndBit(const std::vector<std::uint8_t>& setup) {
    VorbisBitReader reader;
    reader.Start(setup);
    // The first byte holds the two block sizes; the codebook count after it is stored less one, as
    // the other counts of the setup are.
    reader.Consume(8);
    const std::uint32_t books = reader.ReadBits(8) + 1;
    VorbisSetupBudget budget;
    std::string error;
    for (std::uint32_t i = 0; i < books; ++i) {
        VorbisCodebook book;
        // Codebooks vary in length with their contents, so the decoder's own reader is used to get
        // past them.
        EXPECT_TRUE(book.Read(reader, budget, error)) << error;
    }
    const std::uint32_t times = reader.ReadBits(6) + 1;
    for (std::uint32_t i = 0; i < times; ++i) reader.Consume(16);
    const std::uint32_t floors = reader.ReadBits(6) + 1;
    for (std::uint32_t f = 0; f < floors; ++f) {
        // The floor's type is skipped unchecked; what follows assumes the layout of floor type 1.
        reader.Consume(16);
        const std::uint32_t partitions = reader.ReadBits(5);
        std::vector<std::uint32_t> classOf(partitions);
        std::uint32_t classes = 0;
        // The number of classes is one more than the highest class in use: partitions of classes
        // 0, 2, 1 give 3. Without partitions it stays 0 and no class is read.
        for (std::uint32_t& c : classOf) classes = std::max(classes, (c = reader.ReadBits(4)) + 1);
        std::vector<std::uint32_t> dimensions(classes);
        for (std::uint32_t c = 0; c < classes; ++c) {
            dimensions[c] = reader.ReadBits(3) + 1;
            const std::uint32_t subclasses = reader.ReadBits(2);
            // The master book is present only when the class has subclasses. The field is an
            // exponent: 2 means one master book and then four books of 8 bits, 0 means a single
            // book.
            if (subclasses != 0) reader.Consume(8);
            for (std::uint32_t s = 0; s < 1u << subclasses; ++s) reader.Consume(8);
        }
        // The multiplier, followed by the width of the positions.
        reader.Consume(2);
        const int rangeBits = static_cast<int>(reader.ReadBits(4));
        for (const std::uint32_t c : classOf) {
            // Each partition stores one position for each dimension of its class.
            for (std::uint32_t d = 0; d < dimensions[c]; ++d) reader.Consume(rangeBits);
        }
    }
    // The count of residues, which leaves the reader at the start of residue 0.
    reader.Consume(6);
    // The position is what has been consumed, plus 16 bits of type and 24 of begin. A setup of
    // 32000 bits with 12000 left stands at 20000, so the end field is at 20040.
    return setup.size() * 8 - reader.BitsLeft() + 16 + 24;
}

// A failure is recorded but null is still returned, so callers that use the setup assert on it
// themselves.
std::unique_ptr<VorbisSetup> DecodeSetup(const std::vector<std::uint8_t>& bytes) {
    std::string error;
    std::unique_ptr<VorbisSetup> setup = VorbisSetup::Decode(bytes, error);
    EXPECT_NE(setup, nullptr) << error;
    return setup;
}

class VorbisSampleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_encoder.Setup().empty());
        m_setup = DecodeSetup(m_encoder.Setup());
        ASSERT_NE(m_setup, nullptr);
        std::string error;
        // Half a second of tone with a loop from 100 to 9000, played forwards. The tests copy its
        // record and change single fields, so these numbers come back in their expectations.
        ASSERT_TRUE(m_encoder.Encode(mrth::test::ToneSamples(440.0, 0.5, mrth::test::ArchiveRate, 1, 0.5f), {100, 9000, false}, m_tone, error))
            << error;
    }

    // Drops the reason for a refusal; tests that look at it call VorbisSample::Parse directly.
    std::unique_ptr<VorbisSample> Parse(const std::vector<std::uint8_t>& file) {
        std::string error;
        return VorbisSample::Parse(file, *m_setup, error);
    }
    // Writes the record out as a file and reads it back, so a changed record goes through the
    // parser as well as the decoder. Without a setup argument the fixture's own is used.
    std::vector<std::int8_t> Decode(const SampleFileRecord& record, const VorbisSetup* setup = nullptr) {
        std::string error;
        std::unique_ptr<VorbisSample> sample = VorbisSample::Parse(
            mrth::test::EncodeSampleFile(record), setup != nullptr ? *setup : *m_setup, error);
        EXPECT_NE(sample, nullptr) << error;
        // The expectation above is not fatal, so a refused file ends here with an empty result.
        if (!sample) return {};
        const std::shared_ptr<RawSound> sound = sample->ToRawSound(nullptr);
        EXPECT_NE(sound, nullptr);
        return sound ? sound->samples : std::vector<std::int8_t>{};
    }

    const mrth::test::VorbisArchiveEncoder m_encoder;
    std::unique_ptr<VorbisSetup> m_setup;
    EncodedSample m_tone;
};

TEST_F(VorbisSampleTest, PacketLengthsAreWrittenAndReadIn255s) {
    // A length is the sum of its bytes up to the first one below 255. A multiple of 255 therefore
    // needs a closing 0, while 300 is 255 and 45.
    EXPECT_EQ(mrth::test::EncodePacketLength(255), (std::vector<std::uint8_t>{255, 0}));
    EXPECT_EQ(mrth::test::EncodePacketLength(510), (std::vector<std::uint8_t>{255, 255, 0}));
    EXPECT_EQ(mrth::test::EncodePacketLength(0), (std::vector<std::uint8_t>{0}));
    EXPECT_EQ(mrth::test::EncodePacketLength(300), (std::vector<std::uint8_t>{255, 45}));
    SampleFileRecord record;
    record.sampleCount = 10;
    // Two sizes that need the closing 0, an empty packet, and a short one to end the file.
    for (const std::size_t size : {255u, 510u, 0u, 3u}) record.packets.emplace_back(size, 0x5A);
    std::vector<std::uint8_t> file = mrth::test::EncodeSampleFile(record);
    // The header's 20 bytes, then for each packet its length bytes and its data: 2 + 255, 3 + 510,
    // 1 + 0 and 1 + 3, 795 in all.
    ASSERT_EQ(file.size(), 20u + 2 + 255 + 3 + 510 + 1 + 1 + 3);
    const std::unique_ptr<VorbisSample> sample = Parse(file);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->PacketCount(), 4u);
    // A length read as one byte short of the truth leaves the last packet cut.
    file.pop_back();
    EXPECT_EQ(Parse(file), nullptr);
}

TEST_F(VorbisSampleTest, TheEncoderRefusesASampleOfAnotherSetup) {
    // The archive's setup is of the default quality; a tone at 0.8 comes
    // with other codebooks.
    const mrth::test::VorbisArchiveEncoder other(0.8f, m_encoder.Setup());
    mrth::test::EncodedSample encoded;
    std::string error;
    EXPECT_FALSE(other.Encode(mrth::test::ToneSamples(440.0, 0.2, mrth::test::ArchiveRate, 1, 0.5f),
                              {}, encoded, error));
    EXPECT_EQ(error, "the encoding's setup differs from the archive's");
    // The counterpart: at the archive's own quality the setups agree and the same tone is
    // accepted.
    const mrth::test::VorbisArchiveEncoder same(mrth::test::ArchiveQuality, m_encoder.Setup());
    EXPECT_TRUE(same.Encode(mrth::test::ToneSamples(440.0, 0.2, mrth::test::ArchiveRate, 1, 0.5f),
                            {}, encoded, error))
        << error;
}

TEST_F(VorbisSampleTest, NegativeLoopEndsAreComplementsPlayedPingPong) {
    struct Case {
        std::int32_t stored;
        std::int32_t loopEnd;
        bool pingPong;
    };
    // ~9000 is stored as -9001 and -1 is ~0, so an end of 0 can be told from a ping-pong end of 0
    // by the sign alone.
    const Case cases[] = {{-1, 0, true}, {~9000, 9000, true}, {9000, 9000, false}, {0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        SampleFileRecord record = m_tone.record;
        record.loopEnd = c.stored;
        std::unique_ptr<VorbisSample> sample = Parse(mrth::test::EncodeSampleFile(record));
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->LoopEnd(), c.loopEnd);
        EXPECT_EQ(sample->PingPong(), c.pingPong);
        const std::shared_ptr<RawSound> sound = sample->ToRawSound(nullptr);
        ASSERT_NE(sound, nullptr);
        // A loop end of 0 means no loop, and the stored start of 100 is then given out as 0.
        EXPECT_EQ(sound->loopStart, c.loopEnd == 0 ? 0 : 100);
        EXPECT_EQ(sound->loopEnd, c.loopEnd);
        EXPECT_EQ(sound->pingPong, c.pingPong);
        EXPECT_EQ(sound->sampleRate, mrth::test::ArchiveRate);
    }
}

TEST_F(VorbisSampleTest, TheCountCutsTheDecodeOrPadsItWithSilence) {
    const std::vector<std::int8_t> whole = Decode(m_tone.record);
    ASSERT_EQ(whole.size(), static_cast<std::size_t>(m_tone.record.sampleCount));
    // Half a second at 22050 Hz. The whole decode is the yardstick for the shorter and longer
    // counts below.
    ASSERT_EQ(whole.size(), 11025u);

    SampleFileRecord shorter = m_tone.record;
    shorter.sampleCount = 3000;
    // A lower count only cuts: the samples kept are the same ones.
    EXPECT_EQ(Decode(shorter), std::vector<std::int8_t>(whole.begin(), whole.begin() + 3000));

    // The last packet decodes past the last granule (by less than a long
    // block); the count's samples past the decode stay 0.
    SampleFileRecord longer = m_tone.record;
    longer.sampleCount += 5000;
    const std::vector<std::int8_t> padded = Decode(longer);
    ASSERT_EQ(padded.size(), whole.size() + 5000);
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), padded.begin()));
    // Only the last 4000 of the 5000 added samples are compared with 0; the first 1000 are left
    // for what the last packet decodes past the old end.
    EXPECT_EQ(std::vector<std::int8_t>(padded.end() - 4000, padded.end()),
              std::vector<std::int8_t>(4000, 0));

    // The first packet yields nothing: a sample of one packet is silence.
    SampleFileRecord first = m_tone.record;
    first.packets.resize(1);
    // The length still follows the count in the header, not what the packets yield.
    EXPECT_EQ(Decode(first), std::vector<std::int8_t>(whole.size(), 0));
}

TEST(VorbisSampleConversion, TruncatesTheOffsetValueAndClamps) {
    struct Case {
        float x;
        std::int8_t stored;
    };
    // The results are the floor of 128 * x, clamped to a signed byte, so just below zero is -1 and
    // just above is 0. For -1e-30, adding 1 first would round to exactly 1 and give 0, where -1 is
    // expected. NaN goes to the lowest value and infinity to the highest.
    const Case cases[] = {{1.0f, 127},           {-1.0f, -128},  {0.0f, 0},     {0.5f, 64},
                          {-0.5f, -64},          {0.999f, 127},  {2.5f, 127},   {-3.0f, -128},
                          {-0.0039f, -1},        {0.0039f, 0},   {-1e-30f, -1}, {1.0f / 128, 1},
                          {std::numeric_limits<float>::quiet_NaN(), -128},
                          {std::numeric_limits<float>::infinity(), 127}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(VorbisSample::ToSample(c.x), c.stored);
    }
}

TEST_F(VorbisSampleTest, TheBudgetStopsBetweenPacketsAndDecodingResumes) {
    std::unique_ptr<VorbisSample> sample = Parse(m_tone.file);
    ASSERT_NE(sample, nullptr);
    // A budget of 0 is spent from the start, so no packet is touched and the budget stays as it
    // was.
    std::int32_t budget = 0;
    EXPECT_EQ(sample->ToRawSound(&budget), nullptr);
    EXPECT_EQ(sample->NextPacket(), 0u);
    EXPECT_EQ(budget, 0);

    // One sample of budget: the first packet yields none, the second is
    // finished whatever it yields, and the budget goes negative.
    budget = 1;
    EXPECT_EQ(sample->ToRawSound(&budget), nullptr);
    EXPECT_EQ(sample->NextPacket(), 2u);
    EXPECT_LT(budget, 0);

    // Decoded from a separate sample in one go, to compare with the one decoded in steps.
    const std::vector<std::int8_t> whole = Decode(m_tone.record);
    std::shared_ptr<RawSound> sound;
    int calls = 0;
    while (!sound) {
        // The budget is renewed for each call, as an overdrawn one would stop the next call at
        // once. Progress is kept in the sample, which goes on from packet 2 here.
        budget = 100;
        sound = sample->ToRawSound(&budget);
        ++calls;
        // Ends the test if a call makes no progress.
        ASSERT_LT(calls, 1000);
    }
    // Shows that the budget did split the work, so that the equality below covers resuming between
    // packets.
    EXPECT_GT(calls, 10);
    EXPECT_EQ(sound->samples, whole);
    // Done: a later call decodes the sample again from the start.
    const std::shared_ptr<RawSound> again = sample->ToRawSound(nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->samples, whole);
}

TEST_F(VorbisSampleTest, RefusesFilesWhoseFieldsOrPacketsDoNotHold) {
    // Changes one field of the good record and leaves the rest, so a refusal can be put down to
    // that field.
    const auto with = [&](auto change) {
        SampleFileRecord record = m_tone.record;
        change(record);
        return mrth::test::EncodeSampleFile(record);
    };
    const std::vector<std::uint8_t>& good = m_tone.file;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
    };
    // Counts are tried at both ends of their type, since a huge one must be refused before
    // anything is allocated for it. The header takes 20 bytes, so 19 is the longest file too short
    // to hold it.
    const Case cases[] = {
        {"count -1", with([](SampleFileRecord& r) { r.sampleCount = -1; })},
        {"count 2^31 - 1", with([](SampleFileRecord& r) { r.sampleCount = INT32_MAX; })},
        {"count past ten minutes at 48 kHz",
         with([](SampleFileRecord& r) { r.sampleCount = VorbisSample::MaxSampleCount + 1; })},
        {"rate 0", with([](SampleFileRecord& r) { r.sampleRate = 0; })},
        {"rate -22050", with([](SampleFileRecord& r) { r.sampleRate = -22050; })},
        {"packet count -1", with([](SampleFileRecord& r) { r.packetCount = -1; })},
        {"packet count 2^31 - 1", with([](SampleFileRecord& r) { r.packetCount = INT32_MAX; })},
        {"one packet more than there are",
         with([](SampleFileRecord& r) { r.packetCount = static_cast<std::int32_t>(r.packets.size() + 1); })},
        {"cut inside the last packet", {good.begin(), good.end() - 1}},
        {"cut inside a length run", [&] {
             // The header promises one more packet, and the 255 appended as its length asks for a
             // further length byte that the file does not have.
             std::vector<std::uint8_t> file = with([](SampleFileRecord& r) {
                 r.packetCount = static_cast<std::int32_t>(r.packets.size() + 1);
             });
             file.push_back(255);
             return file;
         }()},
        {"shorter than the header", {good.begin(), good.begin() + 19}},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(VorbisSample::Parse(c.file, *m_setup, error), nullptr);
        // A refusal has to give its reason, which the loader writes to the log.
        EXPECT_FALSE(error.empty());
    }
    // The limit itself holds.
    EXPECT_NE(Parse(with([](SampleFileRecord& r) { r.sampleCount = VorbisSample::MaxSampleCount; })),
              nullptr);
}

TEST_F(VorbisSampleTest, CutPacketsDecodeWithinTheirBytes) {
    // Every packet loses its second half (its length says so): floors and
    // residues meet the end of the packet, which reads as zeros.
    SampleFileRecord record = m_tone.record;
    // The file is encoded from the shortened packets, so the container stays consistent and only
    // the packet contents break off.
    for (std::vector<std::uint8_t>& packet : record.packets) packet.resize(packet.size() / 2);
    const std::vector<std::int8_t> cut = Decode(record);
    // Only the length is checked: what the cut packets sound like is not fixed, but the count must
    // still hold.
    EXPECT_EQ(cut.size(), static_cast<std::size_t>(record.sampleCount));
    // Empty packets yield nothing and change nothing.
    SampleFileRecord empty = m_tone.record;
    for (std::vector<std::uint8_t>& packet : empty.packets) packet.clear();
    // With no packet yielding anything, every sample keeps its initial 0.
    EXPECT_EQ(Decode(empty), std::vector<std::int8_t>(static_cast<std::size_t>(empty.sampleCount), 0));
}

TEST_F(VorbisSampleTest, RefusesSetupsBeyondVorbisLimits) {
    const std::vector<std::uint8_t>& good = m_encoder.Setup();
    // Patches a copy, so each case differs from the good setup in one field.
    const auto patched = [&](std::size_t at, int width, std::uint32_t value) {
        std::vector<std::uint8_t> bytes = good;
        PatchBits(bytes, at, width, value);
        return bytes;
    };
    // The block sizes fill bits 0 to 7 and the codebook count bits 8 to 15. The first codebook's
    // sync takes 24 bits, which puts its dimensions at bit 40 and its entries at bit 56.
    constexpr std::size_t CountBit = 8;
    constexpr std::size_t DimensionsBit = 16 + 24;
    constexpr std::size_t EntriesBit = DimensionsBit + 16;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // Block sizes are exponents of two, the short one in the low four bits: 5 is 32 samples, 14 is
    // 16384, and 0xAB sets the short block to 2^11 and the long one to 2^10. A count of 255 means
    // 256 codebooks. The 25-bit patch covers the entries and the ordered flag after them.
    const Case cases[] = {
        {"more codebooks than the setup holds", patched(CountBit, 8, 255)},
        {"a codebook of 0 dimensions", patched(DimensionsBit, 16, 0)},
        {"a codebook of 0 entries", patched(EntriesBit, 24, 0)},
        {"a codebook of 2^24 - 1 entries", patched(EntriesBit, 24, 0xFFFFFF)},
        {"more entries than the setup has bits", patched(EntriesBit, 24, 200000)},
        {"2^24 - 1 entries in ordered lengths",
         patched(EntriesBit, 25, 0xFFFFFF | 1u << 24)},
        {"short blocks of 32 samples", patched(0, 4, 5)},
        {"long blocks of 16384 samples", patched(4, 4, 14)},
        {"a short block longer than the long one", patched(0, 8, 0xAB)},
        {"half a setup", {good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)}},
        {"the block sizes alone", {good.begin(), good.begin() + 1}},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(VorbisSetup::Decode(c.bytes, error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(VorbisSampleTest, AResidueEndPastHalfTheBlockStopsThere) {
    std::vector<std::uint8_t> far = m_encoder.Setup();
    std::vector<std::uint8_t> half = far;
    // Found once for both copies, which are still identical at this point; patching keeps the
    // length and so the offset.
    const std::size_t endBit = ResidueEndBit(far);
    PatchBits(far, endBit, 24, 0xFFFFFF);
    // Half a long block is as many spectral values as a block has, so this is the furthest end
    // that still has room.
    PatchBits(half, endBit, 24, static_cast<std::uint32_t>(m_setup->BlockSize(1) / 2));
    const std::unique_ptr<VorbisSetup> farSetup = DecodeSetup(far);
    const std::unique_ptr<VorbisSetup> halfSetup = DecodeSetup(half);
    ASSERT_NE(farSetup, nullptr);
    ASSERT_NE(halfSetup, nullptr);
    const std::vector<std::int8_t> decoded = Decode(m_tone.record, farSetup.get());
    EXPECT_EQ(decoded.size(), static_cast<std::size_t>(m_tone.record.sampleCount));
    // An end of 16777215 must decode exactly as one at half the block does, which shows that it is
    // limited there and that the values past it are not decoded.
    EXPECT_EQ(decoded, Decode(m_tone.record, halfSetup.get()));
}

// The process's setup, read once from group 0 of the archive.
class VorbisSampleLoad : public VorbisSampleTest {
protected:
    static constexpr std::int32_t SampleArchive = 14;

    void SetUp() override {
        // The base part comes first, since it makes the tone and the setup that the archives are
        // filled with.
        VorbisSampleTest::SetUp();
        // The setup is kept for the whole process, so one left by an earlier test would hide the
        // load that these tests watch.
        VorbisSample::ForgetSharedSetup();
        m_log = mrth::test::CapturedLog::Attach();
    }
    void TearDown() override {
        mrth::test::CapturedLog::Detach(m_log);
        // Dropped again, so that a setup or a refusal from this test does not reach the next.
        VorbisSample::ForgetSharedSetup();
    }
    // Group 0 holds the setup, group 1 the sample under test and group 2 a good tone, each as file
    // 0.
    std::unique_ptr<mrth::test::InMemoryArchive> MakeArchive(std::vector<std::uint8_t> setup,
                                                            std::vector<std::uint8_t> sample) {
        return std::make_unique<mrth::test::InMemoryArchive>(
            std::vector<mrth::test::ConfigFile>{{0, 0, std::move(setup)},
                                                {1, 0, std::move(sample)},
                                                {2, 0, m_tone.file}},
            SampleArchive, ArchiveOptions{});
    }
    // Looks through what the archive has asked its provider for, whether or not it has been
    // delivered.
    static bool Requested(mrth::test::InMemoryArchive& archive, std::int32_t group) {
        const auto& requests = archive.provider().requests;
        return std::any_of(requests.begin(), requests.end(),
                           [&](const auto& r) { return r.group == group; });
    }

    std::shared_ptr<mrth::test::CapturedLog> m_log;
};

TEST_F(VorbisSampleLoad, WaitsForTheSetupAndAsksForTheSampleMeanwhile) {
    auto archive = MakeArchive(m_encoder.Setup(), m_tone.file);
    // Both groups are withheld, so the loads below see them as still on their way.
    archive->hold(0);
    archive->hold(1);
    // Null is also the answer while data is missing. One call asks for both groups, so the sample
    // need not wait for the setup before it is fetched.
    EXPECT_EQ(VorbisSample::Load(archive->archive(), 1, 0), nullptr);
    EXPECT_TRUE(Requested(*archive, 0));
    EXPECT_TRUE(Requested(*archive, 1));
    archive->release(0);
    EXPECT_EQ(VorbisSample::Load(archive->archive(), 1, 0), nullptr);  // the sample is still away
    archive->release(1);
    std::unique_ptr<VorbisSample> sample = VorbisSample::Load(archive->archive(), 1, 0);
    ASSERT_NE(sample, nullptr);
    const std::shared_ptr<RawSound> sound = sample->ToRawSound(nullptr);
    ASSERT_NE(sound, nullptr);
    // The shared setup, read through the archive, must decode as the fixture's own does.
    EXPECT_EQ(sound->samples, Decode(m_tone.record));
    EXPECT_EQ(VorbisSample::Load(archive->archive(), 1, 7), nullptr);  // no such file
    // Neither waiting nor asking for an absent file is worth a log line; only refusals are.
    EXPECT_TRUE(m_log->lines.empty());
}

TEST_F(VorbisSampleLoad, ARefusedSetupIsLoggedOnceAndAskedForNoMore) {
    auto archive = MakeArchive({0x55, 0x00}, m_tone.file);
    // With group 1 withheld, a load that went on to ask for the sample again would show in the
    // count of requests.
    archive->hold(1);
    EXPECT_EQ(VorbisSample::Load(archive->archive(), 1, 0), nullptr);
    EXPECT_EQ(m_log->Count("setup refused"), 1u);
    // Taken after the refusal, so any later request would raise it.
    const std::size_t asked = archive->provider().requests.size();
    EXPECT_EQ(VorbisSample::Load(archive->archive(), 1, 0), nullptr);
    // Group 2 is a good sample, yet without a setup it cannot be decoded, so it is not asked for
    // either.
    EXPECT_EQ(VorbisSample::Load(archive->archive(), 2, 0), nullptr);
    EXPECT_EQ(archive->provider().requests.size(), asked);
    // The later calls fail silently; the refusal is remembered together with having been logged.
    EXPECT_EQ(m_log->lines.size(), 1u);
}

TEST_F(VorbisSampleLoad, ARefusedSampleIsLoggedOnceAndOthersStillLoad) {
    SampleFileRecord bad = m_tone.record;
    bad.sampleCount = -1;
    auto archive = MakeArchive(m_encoder.Setup(), mrth::test::EncodeSampleFile(bad));
    EXPECT_EQ(VorbisSample::Load(archive->archive(), 1, 0), nullptr);
    // The second call gives null again and must not repeat the line.
    EXPECT_EQ(VorbisSample::Load(archive->archive(), 1, 0), nullptr);
    EXPECT_EQ(m_log->Count("group 1 file 0 refused: sample count -1"), 1u);
    EXPECT_EQ(m_log->lines.size(), 1u);
    // The refusal belongs to the one sample: the setup stays in use and the good tone in group 2
    // loads.
    EXPECT_NE(VorbisSample::Load(archive->archive(), 2, 0), nullptr);
}

}  // namespace
}  // namespace mrth::tarnwick
