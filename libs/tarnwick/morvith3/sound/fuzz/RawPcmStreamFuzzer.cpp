// A voice over a sample with any rate, loop region and ping-pong flag, run
// by a list of the controls its callers use (loop counts, rates, direction,
// positions, volumes, pans, ramps, fades, volume requests) between fills
// and skips, alone or inside a stream mixer, in mono or stereo. Whatever
// the values, no sample outside the sound is read and no frame outside the
// buffer written.
//
// Layout: byte 0: bit 0 stereo, bit 1 the voice plays inside a mixer. Then
// the sound: rate, loop start, loop end (4 bytes each, big-endian), the
// ping-pong byte, the sample count (2 bytes) and that many samples. Then
// operations to the end, an opcode byte and its arguments each:
//   0 loop count (4)   1 rate (4)        2 backwards        3 position (4)
//   4 volume (1)       5 volume and pan (2, 2)   6 ramp volume (2, 2)
//   7 ramp volume and pan (2, 2, 2)      8 fade out and stop (2)
//   9 volume request (1)   10 fill (2)   11 skip (2)
// Rates are those the callers make (0 up to 2^31 - 1, the sign the
// direction); volumes up to 65535; pans -1 to 16384.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tarnwick/morvith3/sound/pcm_player/PCMPlayer.h"
#include "tarnwick/morvith3/sound/pcm_player/PcmStreamMixer.h"
#include "tarnwick/morvith3/sound/pcm_player/RawPcmStream.h"
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"

namespace {

using namespace mrth::tarnwick;

constexpr std::int32_t PlayerRate = 22050;
constexpr std::int32_t MaxFillFrames = 2048;
// The frames one input may fill, so that every input ends quickly.
constexpr std::int64_t FramesPerInput = 1 << 15;

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    bool Empty() const { return m_at == m_bytes.size(); }
    std::uint32_t Bytes(int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) value = value << 8 | (Empty() ? 0 : m_bytes[m_at++]);
        return value;
    }
    std::int32_t Int() { return static_cast<std::int32_t>(Bytes(4)); }
    std::span<const std::uint8_t> Take(std::size_t count) {
        count = std::min(count, m_bytes.size() - m_at);
        const std::span<const std::uint8_t> taken = m_bytes.subspan(m_at, count);
        m_at += count;
        return taken;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at = 0;
};

std::int32_t Pan(std::uint32_t value) {
    return static_cast<std::int32_t>(value % (RawPcmStream::FullPan + 2)) - 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in({data, size});
    const std::uint32_t options = in.Bytes(1);
    const bool stereo = (options & 1) != 0;
    const bool mixed = (options & 2) != 0;
    const std::int32_t rate = in.Int();
    const std::int32_t loopStart = in.Int();
    const std::int32_t loopEnd = in.Int();
    const bool pingPong = in.Bytes(1) != 0;
    const std::span<const std::uint8_t> bytes = in.Take(in.Bytes(2));
    std::vector<std::int8_t> samples(bytes.size());
    std::transform(bytes.begin(), bytes.end(), samples.begin(),
                   [](std::uint8_t b) { return static_cast<std::int8_t>(b); });
    PCMPlayer::SetFormat(PlayerRate, stereo);
    auto sound = std::make_shared<RawSound>(rate, std::move(samples), loopStart, loopEnd, pingPong);
    const std::shared_ptr<RawPcmStream> voice =
        RawPcmStream::CreateWithRate(sound, RawPcmStream::DefaultRate(*sound),
                                     100 * RawPcmStream::VolumeScale, RawPcmStream::CentrePan);
    if (!voice) return 0;
    const auto mixer = std::make_shared<PcmStreamMixer>();
    if (mixed) mixer->AddSubStream(voice);

    const int channels = stereo ? 2 : 1;
    // A frame of guard on each side of the fill.
    std::vector<std::int32_t> buffer(static_cast<std::size_t>(channels) * (MaxFillFrames + 2));
    std::int64_t framesLeft = FramesPerInput;
    while (!in.Empty() && framesLeft > 0) {
        switch (in.Bytes(1) % 12) {
            case 0:
                voice->SetLoopCount(in.Int());
                break;
            case 1:
                voice->SetRate(in.Int() & 0x7FFFFFFF);
                break;
            case 2:
                voice->SetBackwards();
                break;
            case 3:
                voice->SetPosition(in.Int());
                break;
            case 4:
                voice->SetVolume(static_cast<std::int32_t>(in.Bytes(1)));
                break;
            case 5: {
                const auto volume = static_cast<std::int32_t>(in.Bytes(2));
                voice->SetVolumeAndPan(volume, Pan(in.Bytes(2)));
                break;
            }
            case 6: {
                const auto frames = static_cast<std::int32_t>(in.Bytes(2));
                voice->RampVolume(frames, static_cast<std::int32_t>(in.Bytes(2)));
                break;
            }
            case 7: {
                const auto frames = static_cast<std::int32_t>(in.Bytes(2));
                const auto volume = static_cast<std::int32_t>(in.Bytes(2));
                voice->RampVolumeAndPan(frames, volume, Pan(in.Bytes(2)));
                break;
            }
            case 8:
                voice->FadeOutAndStop(static_cast<std::int32_t>(in.Bytes(2)));
                break;
            case 9:
                voice->RequestVolume(static_cast<std::int32_t>(in.Bytes(1)));
                break;
            case 10: {
                const auto frames =
                    static_cast<std::int32_t>(in.Bytes(2) % (MaxFillFrames + 1));
                std::fill(buffer.begin(), buffer.end(), 0);
                if (mixed) {
                    mixer->Fill(buffer.data(), 1, frames);
                } else {
                    voice->Fill(buffer.data(), 1, frames);
                }
                // The frames either side of the fill are not its to write.
                const auto after = static_cast<std::size_t>(channels) *
                                   static_cast<std::size_t>(1 + frames);
                for (int c = 0; c < channels; ++c) {
                    if (buffer[static_cast<std::size_t>(c)] != 0 ||
                        buffer[after + static_cast<std::size_t>(c)] != 0)
                        __builtin_trap();
                }
                framesLeft -= frames;
                break;
            }
            default: {
                const auto frames = static_cast<std::int32_t>(in.Bytes(2));
                if (mixed) {
                    mixer->Skip(frames);
                } else {
                    voice->Skip(frames);
                }
                framesLeft -= frames;
                break;
            }
        }
    }
    return 0;
}
