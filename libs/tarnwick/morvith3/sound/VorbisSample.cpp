/*
 * Loads sample files from the cache and turns them into 8-bit sounds. Load first gets the
 * process-wide setup through LoadSetup, then hands the file's bytes to Parse, which checks the
 * header and packs the packets into one array. ToRawSound runs them through a packet decoder,
 * keeping decoder, output and position between calls so that the work can be spread over several
 * updates. Failed decodes are remembered in the shared state, while data that is not ready is
 * simply tried again on a later call.
 */
#include "tarnwick/morvith3/sound/VorbisSample.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <tuple>

#include "core/LogManager.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/sound/VorbisPacketDecoder.h"
#include "tarnwick/morvith3/sound/VorbisSetup.h"
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t SetupGroup = 0;
constexpr std::int32_t SetupFile = 0;

// The process's setup and what was refused, on the logic thread only.
struct SharedSetup {
    // A null setup with refused false means not loaded yet and worth another try; refused true is
    // final until ForgetSharedSetup.
    std::unique_ptr<VorbisSetup> setup;
    bool refused = false;
    std::set<std::tuple<std::int32_t, std::int32_t, std::int32_t>> refusedSamples;
};

SharedSetup& Shared() {
    static SharedSetup shared;
    return shared;
}

// A view of what remains in the buffer, without a copy; the caller must hold the buffer while it
// uses the span.
std::span<const std::uint8_t> Bytes(const Buffer& buffer) {
    return {buffer.data() + buffer.position(), static_cast<std::size_t>(buffer.remaining())};
}

// A whole packet may cost more than is left, so the budget can go negative: 100 less 576 leaves
// -476, and the checks for below 1 then stop the work. It stops at the lowest int instead of
// wrapping.
void Spend(std::int32_t* budget, std::int32_t samples) {
    if (budget == nullptr) return;
    *budget = static_cast<std::int32_t>(
        std::max<std::int64_t>(std::int64_t{*budget} - samples, std::numeric_limits<std::int32_t>::min()));
}

// Big-endian, and built from unsigned parts so a top byte of 128 or more does not overflow a
// signed shift. The caller makes sure that four bytes exist at the offset.
std::int32_t ReadInt(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::int32_t>(std::uint32_t{bytes[at]} << 24 |
                                     std::uint32_t{bytes[at + 1]} << 16 |
                                     std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3]);
}

}  // namespace

// The same as floor(x × 128) clamped to -128..127, which x × 128 (exact)
// gives without the rounding of the sum. NaN goes to -128.
std::int8_t VorbisSample::ToSample(float x) {
    // 0.5 gives 64, -0.001 gives -1 and 1.0 gives 128, which is then held to 127.
    const float scaled = std::floor(x * 128.0f);
    // Written as a negation because comparisons with NaN are false; NaN would otherwise reach the
    // cast, which is undefined for it.
    if (!(scaled >= -128.0f)) return -128;
    if (scaled > 127.0f) return 127;
    return static_cast<std::int8_t>(scaled);
}

VorbisSample::VorbisSample(Key, const VorbisSetup& setup) : m_setup(&setup) {}
// Defined here, where VorbisPacketDecoder is a complete type, as the unique_ptr member needs for
// its deletion.
VorbisSample::~VorbisSample() = default;

bool VorbisSample::LoadSetup(Archive& archive) {
    SharedSetup& shared = Shared();
    if (shared.setup) return true;
    if (shared.refused) return false;
    std::shared_ptr<Buffer> bytes;
    // Not marked as refused: the archive may have the file on a later call.
    if (archive.getFile(bytes, SetupGroup, SetupFile, nullptr, false) != CacheResult::Ready ||
        !bytes) {
        return false;
    }
    std::string error;
    shared.setup = VorbisSetup::Decode(Bytes(*bytes), error);
    if (shared.setup) return true;
    shared.refused = true;
    LogManager::Instance().Log(0, LogManager::InfoLevel, __FILE__, __LINE__,
                               "VorbisSample.LoadSetup - archive %d: setup refused: %s",
                               archive.archiveId(), error.c_str());
    return false;
}

// Destroys the setup that loaded samples point to, so none of them may decode afterwards.
void VorbisSample::ForgetSharedSetup() {
    Shared() = {};
}

std::unique_ptr<VorbisSample> VorbisSample::Load(Archive& archive, std::int32_t group,
                                                 std::int32_t file) {
    SharedSetup& shared = Shared();
    const auto key = std::make_tuple(archive.archiveId(), group, file);
    // Tested before the archive is touched, so a refused sample costs one lookup and is neither
    // requested nor logged again.
    if (shared.refused || shared.refusedSamples.contains(key)) return nullptr;
    if (!LoadSetup(archive)) {
        // Asks for the sample's group too, so both arrive together.
        if (!shared.refused) static_cast<void>(archive.isFileReady(group, file));
        return nullptr;
    }
    std::shared_ptr<Buffer> bytes;
    if (archive.getFile(bytes, group, file, nullptr, false) != CacheResult::Ready || !bytes)
        return nullptr;
    std::string error;
    std::unique_ptr<VorbisSample> sample = Parse(Bytes(*bytes), *shared.setup, error);
    if (!sample) {
        shared.refusedSamples.insert(key);
        LogManager::Instance().Log(0, LogManager::InfoLevel, __FILE__, __LINE__,
                                   "VorbisSample.Load - archive %d group %d file %d refused: %s",
                                   archive.archiveId(), group, file, error.c_str());
    }
    return sample;
}

std::unique_ptr<VorbisSample> VorbisSample::Parse(std::span<const std::uint8_t> file,
                                                  const VorbisSetup& setup, std::string& error) {
    if (file.size() < HeaderBytes) {
        error = "shorter than its header";
        return nullptr;
    }
    auto sample = std::make_unique<VorbisSample>(Key{}, setup);
    sample->m_sampleRate = ReadInt(file, 0);
    sample->m_sampleCount = ReadInt(file, 4);
    sample->m_loopStart = ReadInt(file, 8);
    const std::int32_t loopEnd = ReadInt(file, 12);
    const std::int32_t packets = ReadInt(file, 16);
    // The complement lets a ping-pong sample have a loop end of 0 as well: -1 stands for 0, -1001
    // for 1000.
    sample->m_pingPong = loopEnd < 0;
    sample->m_loopEnd = loopEnd < 0 ? ~loopEnd : loopEnd;
    if (sample->m_sampleRate <= 0) {
        error = "sample rate " + std::to_string(sample->m_sampleRate);
        return nullptr;
    }
    if (sample->m_sampleCount < 0 || sample->m_sampleCount > MaxSampleCount) {
        error = "sample count " + std::to_string(sample->m_sampleCount);
        return nullptr;
    }
    // Each packet takes one length byte at least.
    std::size_t at = HeaderBytes;
    // Bounds the count before memory is reserved for it. The subtraction cannot wrap, since the
    // file holds at least the header.
    if (packets < 0 || static_cast<std::size_t>(packets) > file.size() - at) {
        error = std::to_string(packets) + " packets in " + std::to_string(file.size()) + " bytes";
        return nullptr;
    }
    sample->m_packetEnds.reserve(static_cast<std::size_t>(packets));
    sample->m_packetBytes.reserve(file.size() - at);
    for (std::int32_t p = 0; p < packets; ++p) {
        std::size_t length = 0;
        std::uint8_t part = 255;
        // Bytes 255, 255, 10 make a length of 520. A length of exactly 255 needs a closing 0, and
        // a single 0 is an empty packet.
        while (part == 255) {
            if (at == file.size()) {
                error = "packet " + std::to_string(p) + " runs past the file";
                return nullptr;
            }
            part = file[at++];
            length += part;
        }
        // Compared with what is left, so that no sum with a large length is needed.
        if (length > file.size() - at) {
            error = "packet " + std::to_string(p) + " runs past the file";
            return nullptr;
        }
        sample->m_packetBytes.insert(sample->m_packetBytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                                     file.begin() + static_cast<std::ptrdiff_t>(at + length));
        sample->m_packetEnds.push_back(sample->m_packetBytes.size());
        at += length;
    }
    return sample;
}

// Packets lie end to end, so one begins where the one before it ends. The index must be below
// PacketCount().
std::span<const std::uint8_t> VorbisSample::PacketBytes(std::size_t index) const {
    const std::size_t begin = index == 0 ? 0 : m_packetEnds[index - 1];
    return {m_packetBytes.data() + begin, m_packetEnds[index] - begin};
}

std::shared_ptr<RawSound> VorbisSample::ToRawSound(std::int32_t* budget) {
    if (budget != nullptr && *budget < 1) return nullptr;
    // An existing decoder marks a decode in progress; only without one does the output start
    // afresh.
    if (!m_decoder) {
        m_decoder = std::make_unique<VorbisPacketDecoder>(*m_setup);
        // Room for the header's count (its owner has charged it); the
        // samples are written as they are made.
        m_output.clear();
        m_output.reserve(static_cast<std::size_t>(m_sampleCount));
        m_written = 0;
        m_nextPacket = 0;
    }
    while (m_nextPacket < m_packetEnds.size()) {
        // Checked between packets, since a packet cannot be split: its overlap state and its
        // samples advance together.
        if (budget != nullptr && *budget < 1) return nullptr;
        const std::span<const float> decoded = m_decoder->Decode(PacketBytes(m_nextPacket));
        // Samples beyond the header's count are dropped, which also keeps the output inside the
        // room reserved for it.
        const auto count = static_cast<std::int32_t>(
            std::min<std::size_t>(decoded.size(), static_cast<std::size_t>(m_sampleCount - m_written)));
        m_output.resize(m_output.size() + static_cast<std::size_t>(count));
        std::int8_t* out = m_output.data() + m_written;
        for (std::int32_t i = 0; i < count; ++i) out[i] = ToSample(decoded[static_cast<std::size_t>(i)]);
        Spend(budget, count);
        m_written += count;
        ++m_nextPacket;
    }
    // What the packets did not yield is silence, made under the budget as
    // decoded samples are: a header's claim costs no more at once.
    while (m_written < m_sampleCount) {
        if (budget != nullptr && *budget < 1) return nullptr;
        const std::int32_t left = m_sampleCount - m_written;
        const std::int32_t count = budget != nullptr ? std::min(left, *budget) : left;
        // The new elements are zero, which is silence in signed 8-bit samples. Unlike a packet,
        // this step can be cut to the budget and does not overdraw it.
        m_output.resize(m_output.size() + static_cast<std::size_t>(count));
        Spend(budget, count);
        m_written += count;
    }
    // Without a decoder the next call starts over, which it must, as the output is moved away
    // below.
    m_decoder.reset();
    return std::make_shared<RawSound>(m_sampleRate, std::move(m_output), m_loopStart, m_loopEnd,
                                      m_pingPong);
}

}  // namespace mrth::tarnwick
