#pragma once
// One voice of the audio mixer: a decoded sample played from a position,
// or Ogg Vorbis chunks decoded by a stream decoder of the device into the
// voice's own ring, mixed into a target bus with a gain and a pan, with
// loops and a priority for the mixer's ranking.
//
// Everything but construction runs with the voice mutex held (Play, Stop
// and OnDecodedData take it themselves; the mixer's pass holds it for
// Update and Mix). A voice is made in place in its mixer and never copied.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "tarnwick/morvith3/sound/AudioBuffer.h"
#include "tarnwick/morvith3/sound/SampleFormat.h"

namespace mrth::tarnwick {

class AudioDevice;
class Buffer;
class MixerBus;
class SampleSource;
class StreamDecoder;

// One piece of an Ogg Vorbis stream.
struct StreamChunk {
    std::vector<std::uint8_t> bytes;
    std::uint64_t Length() const { return bytes.size(); }
};
using StreamChunks = std::vector<std::shared_ptr<const StreamChunk>>;

class MixerStream {
public:
    enum class State : std::int32_t { Idle = 0, Playing = 3, Culled = 4, Finished = 5 };
    static constexpr std::int32_t DefaultPriority = 12;
    static constexpr std::uint32_t RingFrames = 2048;
    // A streamed voice hands no further chunk while this many blocks wait.
    static constexpr std::size_t MaxQueuedBlocks = 50;
    // Below this gain a voice advances without adding samples.
    static constexpr float AudibleGain = 0.01f;

    // What sets a voice playing: a sample or the chunks of a stream.
    struct PlayRequest {
        std::shared_ptr<SampleSource> source;
        std::shared_ptr<const StreamChunks> chunks;
        std::shared_ptr<MixerBus> bus;  // whose level and volume apply
        MixerBus* target = nullptr;     // mixed into (the master bus)
        float volume = 1.0f;
        float pan = 0.0f;        // -1 left .. +1 right
        std::int32_t loops = 0;  // further passes; negative: endless
        std::int32_t priority = DefaultPriority;
    };

    MixerStream();
    ~MixerStream();
    MixerStream(const MixerStream&) = delete;
    MixerStream& operator=(const MixerStream&) = delete;

    // The mixer's construction: the owning device and the voice's ring.
    void Bind(AudioDevice& device, std::int32_t rate);

    // Resets the voice, then sets it playing the request (a request with
    // neither a source nor chunks leaves it idle). Any thread.
    void Play(const PlayRequest& request);
    // Resets the voice to idle and gives its decoder back. Any thread.
    void Stop();
    // A message of the voice's stream decoder (on the thread that drains
    // the decoders' replies); those of a decoder the voice no longer holds
    // are dropped.
    void OnDecodedData(const StreamDecoder& from, const std::shared_ptr<Buffer>& message);

    // The mixer's pass, voice mutex held.
    void Update();
    std::uint32_t Mix();

    // Voice mutex held.
    State GetState() const { return m_state; }
    void SetState(State state) { m_state = state; }
    float Gain() const { return m_gain; }
    bool IsVirtual() const { return m_virtual; }
    void SetVirtual(bool isVirtual) { m_virtual = isVirtual; }
    std::int32_t Priority() const { return m_priority; }
    std::int32_t Loops() const { return m_loops; }
    void SetPaused(bool paused) { m_paused = paused; }
    void SetVolumeScale(float scale) { m_volumeScale = scale; }
    bool HasDecoder() const { return m_decoder != nullptr; }
    const AudioBuffer* Ring() const { return m_ring.get(); }

private:
    void StopLocked();
    void Refill();
    // The end of a pass through the source.
    void EndPass();
    void HandChunk(bool start);

    AudioDevice* m_device = nullptr;
    bool m_virtual = false;
    float m_gain = -1.0f;
    bool m_ending = false;
    float m_volume = 1.0f;
    float m_volumeScale = 1.0f;
    float m_pan = 0.0f;
    std::int32_t m_loops = 0;
    const SampleFormat* m_format = &SampleFormats::None;
    State m_state = State::Idle;
    std::shared_ptr<SampleSource> m_source;
    std::shared_ptr<const StreamChunks> m_chunks;
    std::deque<std::unique_ptr<AudioBuffer>> m_decoded;  // guarded by m_lock
    std::mutex m_lock;
    std::unique_ptr<AudioBuffer> m_ring;
    std::uint64_t m_chunkConsumed = 0;
    std::uint64_t m_chunkLength = 0;
    StreamDecoder* m_decoder = nullptr;
    std::int32_t m_nextChunk = 0;
    std::shared_ptr<MixerBus> m_bus;
    MixerBus* m_target = nullptr;
    bool m_paused = false;
    std::int32_t m_priority = DefaultPriority;
};

}  // namespace mrth::tarnwick
