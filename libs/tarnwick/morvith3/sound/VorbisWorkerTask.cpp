/*
 * Turns queued Ogg bytes into messages of float samples. ProcessJob only opens or flushes the
 * decoder and queues the job's bytes; the decoding happens in Update, which works through the
 * queue until the decoder needs more than it has. The two share the input list, the waiting flag
 * and the count of bytes consumed since the last message. A start job has to come first, since
 * Update does nothing without a decoder. PostBlock and PostUsed send the results, and OnCompletion
 * hands a reply to the callback.
 */
#include "tarnwick/morvith3/sound/VorbisWorkerTask.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "core/LogManager.h"
#include "tarnwick/morvith3/sound/JobBufferPool.h"
#include "tarnwick/morvith3/sound/OggVorbisHeaders.h"
#include "tarnwick/morvith3/sound/StbVorbis.h"

namespace mrth::tarnwick {
namespace {

// Room reserved up front, not a limit: the list still grows past eight entries.
constexpr std::size_t InputEntriesInPlace = 8;

// stb_vorbis takes int lengths. With 3,000,000,000 bytes left, one call is offered 2,147,483,647;
// the remainder follows in later calls as the entry's offset advances.
int ClampedLength(std::uint64_t bytes) {
    return static_cast<int>(std::min<std::uint64_t>(bytes, INT_MAX));
}

}  // namespace

VorbisWorkerTask::VorbisWorkerTask(const StreamDecoder& owner) : m_owner(owner) {
    m_input.reserve(InputEntriesInPlace);
}

// The decoder lives inside m_arena, so it is closed here, before the members are destroyed.
VorbisWorkerTask::~VorbisWorkerTask() {
    CloseDecoder();
}

// Clearing the pointer makes a repeated call harmless and stops Update from decoding.
void VorbisWorkerTask::CloseDecoder() {
    if (m_decoder != nullptr) stb_vorbis_close(m_decoder);
    m_decoder = nullptr;
}

// A callback copied by OnCompletion just before this call may still run once after it returns.
void VorbisWorkerTask::SetCallback(StreamDecoder::Callback callback) {
    std::lock_guard lock(m_callbackMutex);
    m_callback = std::move(callback);
}

// ProcessJob reads the kind from the job's current position, hence the rewind. Update ignores both
// of its arguments.
void VorbisWorkerTask::RunNow(const JobPtr& job) {
    job->setPosition(0);
    ProcessJob(job);
    Update(0, 0);
}

void VorbisWorkerTask::ProcessJob(const JobPtr& job) {
    if (job->capacity() == 0) return;
    const int kind = job->readUnsignedByte();
    if (kind == StartJob) {
        SetTickInterval(StreamTickMilliseconds);
        CloseDecoder();
        // A new stream: what was left of the previous one's input would be
        // decoded as its continuation.
        m_input.clear();
        // Bytes of the previous stream must not be counted in the new stream's first message.
        m_consumedSinceReport = 0;
        int headerBytes = 0;
        int error = 0;
        const std::span<const std::uint8_t> stream(job->data() + 1, ClampedLength(job->capacity() - 1));
        std::string reason;
        const OggVorbisHeaders headers = CheckOggVorbisHeaders(stream, reason);
        if (headers == OggVorbisHeaders::Refused) {
            LogManager::Instance().Log(0, LogManager::InfoLevel, __FILE__, __LINE__,
                                       "VorbisWorker - stream refused: %s", reason.c_str());
        } else if (headers == OggVorbisHeaders::Valid) {
            // One block serves each stream in turn; CloseDecoder above has already ended its
            // previous user.
            if (!m_arena) m_arena = std::make_unique_for_overwrite<char[]>(DecoderArenaBytes);
            const stb_vorbis_alloc arena{m_arena.get(), DecoderArenaBytes};
            m_decoder = stb_vorbis_open_pushdata(stream.data(), static_cast<int>(stream.size()),
                                                 &headerBytes, &error, &arena);
        }
        // Incomplete or refused headers: no decoder; the bytes stay queued
        // and nothing is decoded until the next start job.
        if (m_decoder == nullptr) headerBytes = 0;
        // The offset includes the kind byte, the count does not: 4000 header bytes give an offset
        // of 4001 and a count of 4000.
        m_input.push_back({job, 1 + static_cast<std::uint64_t>(headerBytes)});
        m_consumedSinceReport += headerBytes;
        m_waitingForJob = false;
    } else if (kind == ContinueJob) {
        m_input.push_back({job, 1});
        // The bytes start a new run of pages: the overlap is dropped.
        if (m_decoder != nullptr) stb_vorbis_flush_pushdata(m_decoder);
        m_waitingForJob = false;
    }
}

// Each pass uses bytes, yields a frame or sets the waiting flag, which is what ends the loop.
// Bytes used without a frame are normal, for instance while the decoder resynchronises.
void VorbisWorkerTask::Update(float, std::uint64_t) {
    while (!m_waitingForJob && !m_input.empty() && m_decoder != nullptr) {
        // The newest entry first.
        InputEntry& entry = m_input.back();
        const std::uint64_t length = entry.bytes->capacity();
        int channels = 0;
        int frames = 0;
        float** outputs = nullptr;
        const int used = stb_vorbis_decode_frame_pushdata(
            m_decoder, entry.bytes->data() + entry.used, ClampedLength(length - entry.used),
            &channels, &outputs, &frames);
        if (used == 0 && frames == 0) {
            m_waitingForJob = true;
            break;
        }
        entry.used += static_cast<std::uint64_t>(used);
        m_consumedSinceReport += used;
        // Worked out before the pop, which destroys what entry refers to. The outputs stay valid,
        // as they point into the decoder's memory, not the job's.
        const bool finished = entry.used >= length;
        if (finished) m_input.pop_back();
        // Bytes that gave no frame are carried into the next block's count: 300 without a frame,
        // then 500 with one, are reported as 800. Only when an entry ends without a frame do they
        // get a message of their own.
        if (frames > 0 && channels > 0 && outputs != nullptr) {
            PostBlock(channels, outputs, frames);
            m_consumedSinceReport = 0;
        } else if (m_consumedSinceReport > 0 && finished) {
            PostUsed();
            m_consumedSinceReport = 0;
        }
    }
}

// The outputs hold only until the next decode call, so they are copied here. Two channels of 1024
// frames make 2048 samples, a message of 2048 × 4 + 16 = 8208 bytes.
void VorbisWorkerTask::PostBlock(std::int32_t channels, float** outputs, std::int32_t frames) {
    const std::uint64_t samples =
        static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(channels);
    std::shared_ptr<Buffer> message = JobBufferPool::TakeMessage(samples * 4 + BlockHeaderBytes);
    message->writeByte(BlockMessage);
    message->writeInt(m_consumedSinceReport);
    message->writeInt(frames);
    message->writeByte(channels);
    message->writeInt(stb_vorbis_get_info(m_decoder).sample_rate);
    message->writeByte(0);
    message->writeByte(0);
    std::uint8_t* out = message->claimBytes(samples * 4);
    // stb_vorbis gives one array per channel; the message alternates them, frame 0 of each channel
    // first, then frame 1. memcpy needs no float alignment of the target.
    for (std::int32_t j = 0; j < frames; ++j) {
        for (std::int32_t c = 0; c < channels; ++c, out += 4) std::memcpy(out, &outputs[c][j], 4);
    }
    PostToScheduler(std::move(message));
}

void VorbisWorkerTask::PostUsed() {
    std::shared_ptr<Buffer> message = JobBufferPool::TakeMessage(5);
    message->writeByte(UsedMessage);
    message->writeInt(m_consumedSinceReport);
    PostToScheduler(std::move(message));
}

// The local copy also keeps the function alive if SetCallback replaces it during the call. With no
// callback set, the reply is dropped.
void VorbisWorkerTask::OnCompletion(const JobPtr& reply) {
    StreamDecoder::Callback callback;
    {
        std::lock_guard lock(m_callbackMutex);
        callback = m_callback;
    }
    if (callback) callback(m_owner, reply);
}

}  // namespace mrth::tarnwick
