/*
 * Feeds encoded tones to streamed voices and to a bare stream decoder, whole or cut into pieces,
 * and measures what comes out. The voice tests hand byte chunks to a mixer voice, step the rig,
 * drain the master bus by hand after each tick and compare the recording with a pull decode of the
 * same bytes, or with the tones' frequencies. The decoder tests read the reply messages directly,
 * counting bytes used and blocks decoded. The header test damages single fields of an otherwise
 * good stream and expects the checker to tell a refusal from a stream that is merely cut short.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>

#include "AudioOutputRig.h"
#include "audiocapture/AudioAnalysis.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/sound/OggVorbisHeaders.h"
#include "tarnwick/morvith3/sound/StbVorbis.h"
#include "tarnwick/morvith3/sound/StreamDecoder.h"
#include "vorbissample/VorbisPackets.h"
#include "vorbissample/VorbisSample.h"

namespace mrth::tarnwick {
namespace {

using VoiceState = MixerStream::State;

// A bound on ticks, so that a voice that never finishes fails its test instead of hanging it.
constexpr int MaxSteps = 4000;

// stb_vorbis's pull decode of the whole stream, interleaved.
std::vector<float> PullDecode(const std::vector<std::uint8_t>& ogg, int& channels) {
    int error = 0;
    stb_vorbis* const decoder =
        stb_vorbis_open_memory(ogg.data(), static_cast<int>(ogg.size()), &error, nullptr);
    EXPECT_NE(decoder, nullptr) << error;
    // EXPECT_NE records the failure but does not leave the function, so the null decoder is turned
    // away here; channels then keeps the caller's value.
    if (decoder == nullptr) return {};
    channels = stb_vorbis_get_info(decoder).channels;
    std::vector<float> samples;
    // Room for 4096 frames whatever the channel count: 8192 floats for stereo.
    std::vector<float> block(4096 * static_cast<std::size_t>(channels));
    // The call takes the buffer's size in floats but answers in frames per channel, hence the
    // factor of channels in the copy below. An answer of 0 ends the loop.
    while (const int frames = stb_vorbis_get_samples_float_interleaved(
               decoder, channels, block.data(), static_cast<int>(block.size()))) {
        samples.insert(samples.end(), block.begin(), block.begin() + frames * channels);
    }
    stb_vorbis_close(decoder);
    return samples;
}

// Splits the stream at byte offsets, which must ascend and lie within it. Cuts {100, 250} of 400
// bytes give the chunks [0, 100), [100, 250) and [250, 400); no cuts give one chunk of everything.
std::shared_ptr<StreamChunks> Chunks(const std::vector<std::uint8_t>& ogg,
                                     std::vector<std::size_t> cuts) {
    auto chunks = std::make_shared<StreamChunks>();
    // The end counts as a last cut, so the loop also emits the bytes after the caller's final
    // offset.
    cuts.push_back(ogg.size());
    std::size_t from = 0;
    for (const std::size_t to : cuts) {
        auto chunk = std::make_shared<StreamChunk>();
        chunk->bytes.assign(ogg.begin() + static_cast<std::ptrdiff_t>(from),
                            ogg.begin() + static_cast<std::ptrdiff_t>(to));
        chunks->push_back(std::move(chunk));
        from = to;
    }
    return chunks;
}

// Streamed voices into a master bus that the test empties itself after
// every tick; the endpoint never asks for a period.
class StreamVoices : public test::HeldBusTest {
protected:
    void Play(std::size_t voice, std::shared_ptr<const StreamChunks> chunks) {
        MixerStream::PlayRequest request = MasterRequest();
        request.chunks = std::move(chunks);
        Mixer().Voice(voice).Play(request);
    }
    VoiceState StateOf(std::size_t voice) {
        std::lock_guard lock(VoiceMutex());
        return Mixer().Voice(voice).GetState();
    }
    // Everything the master bus received until the voice finished, as
    // 16-bit frames the way the device would render them.
    mrth::test::PcmRecording PlayOut(std::size_t voice) {
        mrth::test::PcmRecording recording;
        // Rate and channels have to match the view rendered into below, since the samples are
        // appended without conversion.
        recording.rate = 22050;
        recording.channels = 2;
        for (int step = 0; step < MaxSteps; ++step) {
            m_rig.Step();
            // The state is read before the bus is drained. A voice seen as finished here has no
            // later output, so a drain that then finds the ring empty has missed nothing.
            const bool finished = StateOf(voice) == VoiceState::Finished;
            bool empty = false;
            m_rig.WithDevice([&](WasapiAudioDevice* device) {
                MixerBus& bus = device->Mixer()->MasterBus();
                const std::uint32_t frames = bus.Ring()->Readable(0);
                empty = frames == 0;
                // An empty ring is noted and left alone; whether it means the end is decided after
                // the callback.
                if (empty) return;
                std::vector<std::int16_t> period(2 * std::size_t{frames});
                // The view borrows period's storage, so what RenderTo writes is read back from
                // period; period must therefore outlive the view.
                AudioBuffer view(period.data(), frames, 2, 22050,
                                 SampleFormats::Signed16Interleaved, AudioBuffer::Borrowed{});
                bus.RenderTo(view);
                recording.samples.insert(recording.samples.end(), period.begin(), period.end());
            });
            // Neither condition is enough alone: a finished voice may have left frames in the
            // ring, and the ring may be empty on a tick for which nothing was decoded yet.
            if (finished && empty) return recording;
        }
        // The frames gathered so far are still returned, so the caller's own checks run on a
        // partial recording.
        ADD_FAILURE() << "the voice did not finish";
        return recording;
    }
};

TEST_F(StreamVoices, OneChunkPlaysAsThePullDecodeAtTheCentrePan) {
    const auto ogg = mrth::test::ToneOgg(440.0, 0.5, 22050, 2, 0.5f);
    int channels = 0;
    const std::vector<float> expected = PullDecode(ogg, channels);
    ASSERT_EQ(channels, 2);
    Play(0, Chunks(ogg, {}));
    const mrth::test::PcmRecording played = PlayOut(0);
    // Fatal, because the loop indexes both vectors by the same i.
    ASSERT_EQ(played.samples.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The centre pan scales each side by the root of one half, then the sample goes to 16 bits
        // and is truncated. A sample of 0.5 gives 0.5 * 0.70710677 * 32767 = 11584.9, so 11584;
        // the tolerance of 1 leaves room for other rounding in the mixer.
        const auto want = static_cast<std::int32_t>(expected[i] * 0.70710677f * 32767.0f);
        ASSERT_NEAR(played.samples[i], want, 1) << "sample " << i;
    }
    std::lock_guard lock(VoiceMutex());
    EXPECT_FALSE(Mixer().Voice(0).HasDecoder() &&
                 Mixer().Voice(0).GetState() != VoiceState::Finished);
}

TEST_F(StreamVoices, ChunksGoOverInOrderAndContinuationsStartAfresh) {
    // 500, 1000 and 1500 Hz, 0.4 s each, on short pages cut in three.
    std::vector<float> samples;
    for (const double frequency : {500.0, 1000.0, 1500.0}) {
        const std::vector<float> tone = mrth::test::ToneSamples(frequency, 0.4, 22050, 1, 0.5f);
        samples.insert(samples.end(), tone.begin(), tone.end());
    }
    const auto ogg = mrth::test::EncodeOggVorbis(samples, 1, 22050, 0.5f, 4);
    const std::vector<std::size_t> pages = mrth::test::OggPageOffsets(ogg);
    // Enough pages that the cuts at one third and two thirds fall on different pages, well past
    // the headers.
    ASSERT_GT(pages.size(), 12u);
    int channels = 0;
    // The stream is mono, so the number of samples is the number of frames.
    const std::size_t wholeFrames = PullDecode(ogg, channels).size();
    // Both cuts are page offsets, so each chunk opens with a whole page.
    Play(0, Chunks(ogg, {pages[pages.size() / 3], pages[2 * pages.size() / 3]}));
    const mrth::test::PcmRecording played = PlayOut(0);
    // Each continuation drops the overlap of the run before it.
    EXPECT_LT(played.Frames(), wholeFrames);
    // The loss at the two joins must stay small: of 26460 frames, which is 1.2 s, more than 19845
    // have to arrive.
    EXPECT_GT(played.Frames(), wholeFrames * 3 / 4);
    // A fifth of a second is 4410 frames, half of one 0.4 s tone. A window of that length at
    // either end of the recording therefore lies within a single tone, and 500 Hz first with 1500
    // Hz last shows the order.
    const std::size_t fifth = 22050 / 5;
    EXPECT_NEAR(mrth::test::MeasureFrequency(played, 0, {0, fifth}), 500.0, 2.0);
    EXPECT_NEAR(mrth::test::MeasureFrequency(played, 1, {played.Frames() - fifth, fifth}), 1500.0,
                2.0);
}

TEST_F(StreamVoices, SeventhVoiceWaitsForADecoder) {
    // The tone lasts 2 s so that no voice ends and gives up its decoder by itself during the two
    // steps. All seven voices share the one chunk list.
    const auto chunks = Chunks(mrth::test::ToneOgg(440.0, 2.0, 22050, 2, 0.5f), {});
    for (std::size_t voice = 0; voice < 7; ++voice) Play(voice, chunks);
    m_rig.Step();
    const auto decoders = [this] {
        std::lock_guard lock(VoiceMutex());
        std::vector<bool> held;
        for (std::size_t voice = 0; voice < 7; ++voice)
            held.push_back(Mixer().Voice(voice).HasDecoder());
        return held;
    };
    // Six voices hold decoders after the first tick; the voice started last goes without.
    EXPECT_EQ(decoders(), (std::vector<bool>{true, true, true, true, true, true, false}));
    Mixer().Voice(2).Stop();
    m_rig.Step();
    // One tick after voice 2 stops, its decoder is released and the waiting voice holds one.
    EXPECT_EQ(decoders(), (std::vector<bool>{true, true, false, true, true, true, true}));
}

TEST_F(StreamVoices, BlocksOfMoreThanTwoChannelsAreRefused) {
    // PlayOut adds a failure if the voice never finishes, so this also checks that a refused
    // stream ends rather than waiting for ever.
    Play(0, Chunks(mrth::test::ToneOgg(440.0, 0.3, 22050, 3, 0.5f), {}));
    const mrth::test::PcmRecording played = PlayOut(0);
    EXPECT_EQ(played.Frames(), 0u) << "nothing queued, the bytes counted as used";
}

// A start whose bytes end inside a page gives the worker nothing it can
// decode; it waits for the next job instead of spinning on them, and the
// continuation decodes.
TEST(StreamDecoderWorker, WaitsForMoreBytesAndDecodesTheContinuation) {
    const auto ogg = mrth::test::EncodeOggVorbis(
        mrth::test::ToneSamples(440.0, 1.0, 22050, 1, 0.5f), 1, 22050, 0.5f, 4);
    const std::vector<std::size_t> pages = mrth::test::OggPageOffsets(ogg);
    ASSERT_GT(pages.size(), 8u);
    // Halfway through the sixth page: with pages at 5000 and 5600 the cut is 5300, and 300 bytes
    // of an incomplete page end the first job.
    const std::size_t cut = (pages[5] + pages[6]) / 2;
    StreamDecoder decoder;
    ASSERT_TRUE(decoder.IsRunning());
    std::mutex lock;
    std::condition_variable arrived;
    std::uint64_t used = 0;
    std::uint64_t blocks = 0;
    decoder.SetCallback([&](const StreamDecoder& from, const std::shared_ptr<Buffer>& message) {
        EXPECT_EQ(&from, &decoder);
        // A message is read from its start: one byte of kind, then an int with the number of bytes
        // used. Kind 20 is counted as a decoded block; the bytes count for other kinds too.
        message->setPosition(0);
        const int kind = message->readUnsignedByte();
        std::lock_guard guard(lock);
        used += static_cast<std::uint64_t>(message->readInt());
        blocks += kind == 20;
        arrived.notify_all();
    });
    const auto waitFor = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            // Replies are drained with the mutex free, because the callback locks it as well and
            // one thread cannot lock a std::mutex twice.
            static_cast<void>(decoder.DrainReplies());
            std::unique_lock guard(lock);
            if (done()) return true;
            // The wait is capped at 2 ms so that the loop comes back to drain replies even if
            // nothing notifies it.
            arrived.wait_for(guard, std::chrono::milliseconds(2));
        }
        return false;
    };
    decoder.Start(ogg.data(), 0, cut);
    ASSERT_TRUE(waitFor([&] { return blocks > 0; }));
    decoder.Continue(ogg.data(), cut, ogg.size() - cut);
    // The head of the broken page may never count as used, so it is taken off the total. With
    // 20000 bytes, page 5 at 5000 and the cut at 5300, 19700 used bytes are enough.
    EXPECT_TRUE(waitFor([&] { return used >= ogg.size() - (cut - pages[5]); }))
        << used << " of " << ogg.size();
    // The callback refers to locals declared after the decoder, which are destroyed before it;
    // clearing it keeps the decoder from calling into them.
    decoder.SetCallback({});
}

// What the stream decoder would trust is checked first: a comment length
// or a codebook size that its int sizes cannot hold, a codebook without its
// sync, headers of two streams; a stream cut inside its setup waits.
TEST(OggVorbisHeadersCheck, RefusesWhatTheDecoderWouldTrust) {
    mrth::test::VorbisPackets packets;
    ASSERT_TRUE(mrth::test::EncodeVorbisPackets(mrth::test::ToneSamples(440.0, 0.3, 22050, 2, 0.5f),
                                                2, 22050, 0.3f, packets));
    // Each case alters its own copy of the packets and pages it afresh, so the damage sits inside
    // well-formed pages.
    const auto with = [&](auto change) {
        mrth::test::VorbisPackets changed = packets;
        change(changed);
        return mrth::test::PageVorbisPackets(changed, 4);
    };
    const auto setByte = [](std::vector<std::uint8_t>& bytes, std::size_t at, std::uint8_t value) {
        if (at < bytes.size()) bytes[at] = value;
    };
    const std::vector<std::uint8_t> good = mrth::test::PageVorbisPackets(packets, 4);
    const std::vector<std::size_t> pages = mrth::test::OggPageOffsets(good);
    ASSERT_GT(pages.size(), 4u);
    std::vector<std::uint8_t> twoStreams = good;
    twoStreams[pages[1] + 14] ^= 1;  // the second page's serial
    struct Case {
        const char* name;
        std::vector<std::uint8_t> stream;
        // Incomplete means that more bytes could still make the stream good; Refused means that
        // none could.
        OggVorbisHeaders answer;
    };
    const Case cases[] = {
        {"whole", good, OggVorbisHeaders::Valid},
        {"cut inside the setup", {good.begin(), good.begin() + static_cast<std::ptrdiff_t>(pages[2] - 40)},
         OggVorbisHeaders::Incomplete},
        {"a vendor of 2^32 - 1 bytes",
         with([&](mrth::test::VorbisPackets& p) {
             // Seven bytes of packet type and "vorbis" come first, so bytes 7 to 10 are the vendor
             // length, and four times 0xFF reads as 4294967295.
             for (std::size_t i = 7; i < 11; ++i) setByte(p.headers[1].bytes, i, 0xFF);
         }),
         OggVorbisHeaders::Refused},
        {"the first codebook's sync",
         with([&](mrth::test::VorbisPackets& p) { setByte(p.headers[2].bytes, 8, 0x41); }),
         OggVorbisHeaders::Refused},
        {"2^16 - 1 dimensions of 2^24 - 1 entries",
         with([&](mrth::test::VorbisPackets& p) {
             // Bytes 8 to 10 hold the first codebook's sync, 11 and 12 its dimensions, 13 to 15
             // its entries. All ones make a product of about 1.1 * 10^12, far beyond 32 bits.
             for (std::size_t i = 11; i < 16; ++i) setByte(p.headers[2].bytes, i, 0xFF);
         }),
         OggVorbisHeaders::Refused},
        {"two streams", twoStreams, OggVorbisHeaders::Refused},
        {"no page", std::vector<std::uint8_t>(64, 0x4F), OggVorbisHeaders::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        EXPECT_EQ(CheckOggVorbisHeaders(c.stream, reason), c.answer) << reason;
    }
}

// A setup header broken anywhere keeps nothing of what the decoder
// allocated before it gave up (the leak checker at exit sees any), and the
// worker's next stream opens and decodes. The worker runs on this thread.
TEST(StreamDecoderWorker, ABrokenSetupLeavesNothingBehind) {
    const auto ogg = mrth::test::EncodeOggVorbis(
        mrth::test::ToneSamples(440.0, 0.6, 22050, 1, 0.5f), 1, 22050, 0.3f, 4);
    const std::vector<std::size_t> pages = mrth::test::OggPageOffsets(ogg);
    ASSERT_GT(pages.size(), 3u);
    // 0 stands for not found; the stream's first page lies there, so the setup cannot.
    std::size_t setup = 0;
    for (std::size_t i = pages[1]; i + 7 < pages[3] && setup == 0; ++i) {
        // A setup header is the byte 5 followed by "vorbis". The loop's bound keeps all seven
        // bytes before the fourth page.
        if (ogg[i] == 5 && std::equal(ogg.begin() + static_cast<std::ptrdiff_t>(i + 1),
                                      ogg.begin() + static_cast<std::ptrdiff_t>(i + 7), "vorbis"))
            setup = i;
    }
    ASSERT_NE(setup, 0u);
    StreamDecoder decoder(StreamDecoder::Worker::CallerThread);
    std::uint64_t blocks = 0;
    decoder.SetCallback([&](const StreamDecoder&, const std::shared_ptr<Buffer>& message) {
        message->setPosition(0);
        blocks += message->readUnsignedByte() == 20;
    });
    // The headers and a page of audio, each byte of the setup inverted.
    const std::size_t end = pages[std::min<std::size_t>(4, pages.size() - 1)];
    // The type and name stay intact, so that the packet is still taken for a setup header and the
    // damage reaches its parser.
    for (std::size_t at = setup + 7; at < end; ++at) {
        std::vector<std::uint8_t> broken(ogg.begin(), ogg.begin() + static_cast<std::ptrdiff_t>(end));
        broken[at] ^= 0xFF;
        decoder.Start(broken.data(), 0, broken.size());
        static_cast<void>(decoder.DrainReplies());
    }
    // Some of the damaged streams may have decoded, so the count starts again for the intact one.
    blocks = 0;
    decoder.Start(ogg.data(), 0, ogg.size());
    static_cast<void>(decoder.DrainReplies());
    EXPECT_GT(blocks, 10u);
    // blocks is destroyed before the decoder, so the callback that refers to it is removed first.
    decoder.SetCallback({});
}

}  // namespace
}  // namespace mrth::tarnwick
