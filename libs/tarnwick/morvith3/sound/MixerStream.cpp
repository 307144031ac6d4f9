/*
 * Plays one sound at a time into a bus, either a sample source held in memory or a list of
 * compressed chunks. For chunks, Update feeds a borrowed decoder, OnDecodedData queues the blocks
 * it answers with, Refill resamples them into the voice's own ring, and Mix moves that ring into
 * the target bus; a sample source is resampled straight into the bus. The voice mutex guards the
 * playback state and m_lock the block queue, and when both are needed the voice mutex is taken
 * first.
 */
#include "tarnwick/morvith3/sound/MixerStream.h"

#include "tarnwick/morvith3/sound/AudioDevice.h"
#include "tarnwick/morvith3/sound/AudioLocks.h"
#include "tarnwick/morvith3/sound/MixerBus.h"
#include "tarnwick/morvith3/sound/SampleSource.h"
#include "tarnwick/morvith3/sound/StreamDecoder.h"

namespace mrth::tarnwick {

MixerStream::MixerStream() = default;

MixerStream::~MixerStream() = default;

void MixerStream::Bind(AudioDevice& device, std::int32_t rate) {
    m_device = &device;
    // Streamed playback uses this ring without checking for it, so Bind has to come before a
    // streamed sound is updated or mixed.
    m_ring = std::make_unique<AudioBuffer>(RingFrames, 2, rate);
}

void MixerStream::Play(const PlayRequest& request) {
    std::lock_guard lock(VoiceMutex());
    StopLocked();
    // An empty request thus still stops the previous sound and leaves the voice idle. If a request
    // has both a source and chunks, the source wins.
    if (!request.source && !(request.chunks && !request.chunks->empty())) return;
    if (request.source) {
        m_source = request.source;
        m_format = &DefaultSampleFormat();
    } else {
        m_chunks = request.chunks;
        m_format = &SampleFormats::StreamedVorbis;
    }
    m_bus = request.bus;
    m_target = request.target;
    m_volume = request.volume;
    m_pan = request.pan;
    m_loops = request.loops;
    m_priority = request.priority;
    m_state = State::Playing;
}

void MixerStream::Stop() {
    // All of it under the voice mutex: the decoder's callback is changed
    // with the voice mutex held here as in Update (voice, then callback
    // mutex), and replies of a decoder the voice gave back are dropped.
    std::lock_guard lock(VoiceMutex());
    StopLocked();
}

void MixerStream::StopLocked() {
    if (m_decoder != nullptr) {
        // The callback captures this voice, so it is removed before the decoder goes back to the
        // device and may serve another.
        m_decoder->SetCallback({});
        m_device->ReleaseStreamDecoder(m_decoder);
        m_decoder = nullptr;
    }
    m_paused = false;
    m_bus.reset();
    // The format tells which kind of sound is being torn down, so this has to run before the
    // format is set to None below.
    if (m_format->streamed) {
        std::lock_guard blocks(m_lock);
        m_decoded.clear();
        if (m_ring) m_ring->SetRateScale(256);
    } else if (m_source) {
        m_source->SetRateScale(256);
    }
    m_gain = -1.0f;
    m_format = &SampleFormats::None;
    m_source.reset();
    m_chunks.reset();
    m_loops = 0;
    m_volume = 1.0f;
    m_volumeScale = 1.0f;
    m_pan = 0.0f;
    m_ending = false;
    m_virtual = false;
    if (m_ring) m_ring->Reset(AudioBuffer::ResetAll);
    m_state = State::Idle;
    m_nextChunk = 0;
    m_chunkConsumed = 0;
    m_chunkLength = 0;
    m_priority = DefaultPriority;
}

void MixerStream::Update() {
    if (m_state == State::Idle) return;
    // This gain, with the bus's level, only decides audibility in this method; Mix works out its
    // own from the bus's effective volume.
    m_gain = m_volumeScale * m_volume * (m_bus ? m_bus->Level() : 1.0f);
    if (m_state != State::Playing) return;
    const bool streamed = m_format->streamed;

    if (streamed && m_decoder == nullptr && m_device != nullptr) {
        // None free: asked again next tick.
        m_decoder = m_device->AcquireStreamDecoder();
        if (m_decoder != nullptr) {
            m_decoder->SetCallback(
                [this](const StreamDecoder& from, const std::shared_ptr<Buffer>& message) {
                    OnDecodedData(from, message);
                });
            if (m_nextChunk >= 0 && static_cast<std::size_t>(m_nextChunk) < m_chunks->size())
                HandChunk(true);
        }
    }
    if (m_gain < AudibleGain) m_virtual = true;
    if (m_ending) {
        if (m_ring->Readable(0) == 0) m_state = State::Finished;
        return;
    }

    if (!streamed) {
        // The source is rewound before the pass is counted, so a looping sound is ready to go on
        // from the start.
        if (m_source->PlayPosition() == m_source->CapacityFrames()) {
            m_source->SetPlayPosition(0);
            EndPass();
        }
        return;
    }

    // Refilling comes before the end test: afterwards an empty ring also means that the block
    // queue is empty.
    if (m_ring->FreeFrames(0) >= 1) Refill();
    if (m_decoder == nullptr) return;
    const auto chunkCount = static_cast<std::int32_t>(m_chunks->size());
    // A pass ends only when every chunk has been handed over, the decoder has used all bytes of
    // the last one and the ring has been played out. For a loop, the first chunk is then handed
    // over on a later tick with Continue, not Start.
    if (m_nextChunk >= chunkCount && m_ring->Readable(0) == 0 && m_chunkConsumed >= m_chunkLength) {
        m_nextChunk = 0;
        EndPass();
        return;
    }
    std::size_t queued = 0;
    {
        std::lock_guard blocks(m_lock);
        queued = m_decoded.size();
    }
    // A chunk follows only when the previous one is used up, and the limit on waiting blocks keeps
    // the decoder from running far ahead of playback.
    if (m_chunkConsumed >= m_chunkLength && m_nextChunk < chunkCount && queued < MaxQueuedBlocks) {
        HandChunk(false);
    }
}

void MixerStream::HandChunk(bool start) {
    const StreamChunk& chunk = *(*m_chunks)[static_cast<std::size_t>(m_nextChunk)];
    ++m_nextChunk;
    // The counters are reset before the decoder gets the bytes, so that its replies count towards
    // this chunk.
    m_chunkConsumed = 0;
    m_chunkLength = chunk.Length();
    if (start) {
        m_decoder->Start(chunk.bytes.data(), 0, chunk.Length());
    } else {
        m_decoder->Continue(chunk.bytes.data(), 0, chunk.Length());
    }
}

void MixerStream::EndPass() {
    // Zero means no further pass, a positive count is used up and a negative one loops without
    // end. A value of 2 therefore plays the sound three times.
    if (m_loops == 0) {
        m_state = State::Finished;
        m_ending = true;
    } else if (m_loops > 0) {
        --m_loops;
    }
}

void MixerStream::Refill() {
    std::lock_guard blocks(m_lock);
    while (!m_decoded.empty() && m_ring->FreeFrames(0) >= 1) {
        AudioBuffer& block = *m_decoded.front();
        AudioBuffer::MixCounts counts;
        for (std::uint32_t c = 0; c < m_ring->Channels(); ++c) {
            // A mono block feeds both ring channels from its channel 0. The gain is 1 because Mix
            // applies the volume later, while pan is applied here and not again.
            counts =
                m_ring->MixResampled(block, block.HasChannel(c) ? c : 0, c, m_virtual, 1.0f, m_pan);
        }
        // Written and used counts are applied once, after all channels; doing so inside the loop
        // would shift the second channel in time.
        m_ring->Commit(counts.written);
        block.Consume(counts.used);
        // A block that yields nothing more goes, so the loop always moves on.
        if (block.Readable(0) >= 1 && (counts.used != 0 || counts.written != 0)) continue;
        m_decoded.pop_front();
    }
}

std::uint32_t MixerStream::Mix() {
    if (m_paused || !m_bus || m_target == nullptr) return 0;
    const float gain = m_volumeScale * m_volume * m_bus->EffectiveVolume();
    if (m_format->streamed) return m_target->MixFrom(*m_ring, m_virtual, gain);

    AudioBuffer* const target = m_target->Ring();
    if (target == nullptr || !m_source) return 0;
    const std::shared_ptr<SampleSource> source = m_source;
    AudioBuffer::MixCounts counts;
    for (std::uint32_t c = 0; c < target->Channels(); ++c) {
        counts =
            target->MixResampled(*source, source->HasChannel(c) ? c : 0, c, m_virtual, gain, m_pan);
    }
    m_target->NoteFramesMixed(counts.written);
    // The source moves on only after every channel has read the same stretch.
    source->Advance(counts.used);
    return counts.used;
}

void MixerStream::OnDecodedData(const StreamDecoder& from, const std::shared_ptr<Buffer>& message) {
    std::lock_guard lock(VoiceMutex());
    // Replies may still arrive after StopLocked has given the decoder back; the comparison drops
    // them.
    if (&from != m_decoder || !message) return;
    Buffer& in = *message;
    in.setPosition(0);
    const int kind = in.readUnsignedByte();
    // Kind 2 reports only how many bytes were used, while kind 20 also carries a block of samples.
    if (kind == 2) {
        const std::int32_t used = in.readInt();
        if (!in.hasOverrun() && used > 0) m_chunkConsumed += static_cast<std::uint64_t>(used);
        return;
    }
    if (kind != 20) return;
    const std::int32_t used = in.readInt();
    const std::int32_t frames = in.readInt();
    const int channels = in.readUnsignedByte();
    const std::int32_t rate = in.readInt();
    // The samples start at the next multiple of 4: the header is 1 + 4 + 4 + 1 + 4 = 14 bytes, so
    // they begin at 16.
    in.setPosition((in.position() + 3) & ~std::uint64_t{3});
    if (in.hasOverrun()) return;
    // Used bytes are counted before the block is judged, because Update waits for them before it
    // hands over the next chunk.
    if (used > 0) m_chunkConsumed += static_cast<std::uint64_t>(used);
    // A ring holds at most two channels: a block of more is refused, its
    // bytes counted as used.
    const std::uint64_t bytes = std::uint64_t{4} * static_cast<std::uint64_t>(channels) *
                                static_cast<std::uint64_t>(frames < 0 ? 0 : frames);
    // The size is computed in 64 bits so that a huge frame count can't wrap and pass this test.
    // Two channels of 1024 frames need 8192 bytes.
    if (frames <= 0 || channels < 1 || channels > 2 || rate <= 0 || bytes > in.remaining()) return;
    auto block = std::make_unique<AudioBuffer>(static_cast<std::uint32_t>(frames),
                                               static_cast<std::uint32_t>(channels), rate);
    block->FillInterleaved(in.data(), in.position(), static_cast<std::uint32_t>(frames),
                           static_cast<std::uint32_t>(channels));
    block->Commit(static_cast<std::uint32_t>(frames));
    std::lock_guard blocks(m_lock);
    m_decoded.push_back(std::move(block));
}

}  // namespace mrth::tarnwick
