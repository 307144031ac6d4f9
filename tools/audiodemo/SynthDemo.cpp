/*
 * Renders synthesiser streams to 16-bit stereo samples in memory, pulling blocks in a loop instead
 * of waiting for a device. RenderSong decodes a record, loads its instruments in budgeted rounds,
 * starts the song and appends blocks until the synth stops playing, then adds a tail. RenderStream
 * does the same appending for a stream the caller has already made, and leaves setting the format
 * to that caller. Both share one block loop, which also does the conversion to 16 bits.
 */
#include "audiodemo/SynthDemo.h"

#include <algorithm>
#include <array>

#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/sound/MidiSynth.h"
#include "tarnwick/morvith3/sound/Song.h"
#include "tarnwick/morvith3/sound/SoundCache.h"
#include "tarnwick/morvith3/sound/pcm_player/PCMPlayer.h"
#include "tarnwick/morvith3/sound/pcm_player/PcmStream.h"

namespace mrth::test {

void UseOfflineFormat() { tarnwick::PCMPlayer::SetFormat(tarnwick::PCMPlayer::PlayerRate, true); }

namespace {

constexpr std::int32_t UpdateBudget = 22050;
// Bounds the loading loop, so instruments that never finish loading end in an error and not in an
// endless loop.
constexpr std::int32_t MaxLoadRounds = 1000;
constexpr std::int64_t MaxSongFrames = std::int64_t{22050} * 600;

// frames more frames of the stream onto the recording's samples.
void AppendStream(tarnwick::PcmStream& stream, std::int64_t frames, PcmRecording& to) {
    constexpr std::int32_t Block = tarnwick::PCMPlayer::BlockFrames;
    std::array<std::int32_t, std::size_t{Block} * 2> block{};
    for (std::int64_t done = 0; done < frames; done += Block) {
        // The last block may be short: with blocks of 256, a tail of 5512 frames is 21 full blocks
        // and one of 136.
        const auto length = static_cast<std::int32_t>(std::min<std::int64_t>(Block, frames - done));
        // Starts each block from silence, so nothing of the block before is left in it.
        block.fill(0);
        stream.Fill(block.data(), 0, length);
        for (std::int32_t i = 0; i < length * 2; ++i) {
            // The shift takes 2^23 full scale to 2^15, and the clamp catches the peaks: 8388608 >>
            // 8 is 32768, stored as 32767.
            to.samples.push_back(static_cast<std::int16_t>(
                std::clamp(block[static_cast<std::size_t>(i)] >> 8, -32768, 32767)));
        }
    }
}

}  // namespace

PcmRecording RenderStream(tarnwick::PcmStream& stream, std::int64_t frames) {
    PcmRecording recording;
    recording.rate = tarnwick::PCMPlayer::PlayerRate;
    recording.channels = 2;
    // A negative count would become a huge size here; as 0 it reserves nothing, and the block loop
    // then adds nothing.
    recording.samples.reserve(static_cast<std::size_t>(std::max<std::int64_t>(frames, 0)) * 2);
    AppendStream(stream, frames, recording);
    return recording;
}

bool RenderSong(tarnwick::Archive& effects, tarnwick::Archive& samples, tarnwick::Archive& patches,
                std::span<const std::uint8_t> record, SongRendering& out, std::string& error) {
    UseOfflineFormat();
    ErrorStatus status(ErrorDetails::Capture);
    const std::unique_ptr<tarnwick::Song> song = tarnwick::Song::decode(record, status);
    if (!song) {
        error = status.Message();
        return false;
    }
    tarnwick::SoundCache cache(effects, samples);
    tarnwick::MidiSynth synth(tarnwick::PCMPlayer::PlayerRate);
    synth.SetChannelProgram(9, 128);
    // Cleared only after the record has decoded, so a refused record leaves the caller's old
    // contents in place.
    out = {};
    for (;;) {
        ++out.loadRounds;
        // False without a failed status means that more rounds are needed; a failed status or the
        // last permitted round ends the attempt.
        if (synth.LoadInstruments(*song, patches, cache, UpdateBudget, status)) break;
        if (status.Failed() || out.loadRounds == MaxLoadRounds) {
            error = status.Failed() ? status.Message() : "the instruments never all arrived";
            return false;
        }
    }
    synth.ReleaseSampleCodes();
    if (!synth.PlaySong(*song, false, status)) {
        error = status.Message();
        return false;
    }
    out.recording.rate = tarnwick::PCMPlayer::PlayerRate;
    out.recording.channels = 2;
    constexpr std::int32_t Block = tarnwick::PCMPlayer::BlockFrames;
    while (synth.IsPlaying()) {
        // Tested before each block, so the count may pass the limit by part of a block: 51680
        // blocks of 256 make 13230080 frames against 13230000. On this failure the recording keeps
        // what was rendered so far.
        if (out.songFrames >= MaxSongFrames) {
            error = "the song runs past ten minutes";
            return false;
        }
        AppendStream(synth, Block, out.recording);
        out.songFrames += Block;
    }
    // The tail goes into the recording but not into songFrames.
    AppendStream(synth, SongTailFrames, out.recording);
    return true;
}

}  // namespace mrth::test
