#pragma once
// The sample formats of audio buffers: process-wide constant records that
// buffers point to and never own.

#include <cstdint>

namespace mrth::tarnwick {

enum class SampleKind : std::int32_t {
    None = 0,  // no source (an idle voice)
    Signed8 = 1,
    Unsigned8 = 2,
    Signed16 = 3,
    Unsigned16 = 4,
    Float32 = 5,
    StreamedVorbis = 6,  // Ogg Vorbis bytes before decoding; no buffer has it
};

struct SampleFormat {
    SampleKind kind;
    std::int32_t sampleSize;  // bytes per sample of one channel
    std::int32_t sizeShift;   // log2 of sampleSize
    bool interleaved;         // the channels share one ring, frame by frame
    bool streamed;
};

namespace SampleFormats {
inline constexpr SampleFormat None{SampleKind::None, 0, 0, false, false};
inline constexpr SampleFormat Signed8{SampleKind::Signed8, 1, 0, false, false};
inline constexpr SampleFormat Signed8Interleaved{SampleKind::Signed8, 1, 0, true, false};
inline constexpr SampleFormat Unsigned8{SampleKind::Unsigned8, 1, 0, false, false};
inline constexpr SampleFormat Unsigned8Interleaved{SampleKind::Unsigned8, 1, 0, true, false};
inline constexpr SampleFormat Signed16{SampleKind::Signed16, 2, 1, false, false};
inline constexpr SampleFormat Signed16Interleaved{SampleKind::Signed16, 2, 1, true, false};
inline constexpr SampleFormat Unsigned16{SampleKind::Unsigned16, 2, 1, false, false};
inline constexpr SampleFormat Unsigned16Interleaved{SampleKind::Unsigned16, 2, 1, true, false};
inline constexpr SampleFormat Float32{SampleKind::Float32, 4, 2, false, false};
inline constexpr SampleFormat Float32Interleaved{SampleKind::Float32, 4, 2, true, false};
inline constexpr SampleFormat StreamedVorbis{SampleKind::StreamedVorbis, 1, 0, false, true};
}  // namespace SampleFormats

// The format of every buffer the mixer, the PCM player and the streams
// make: planar 32-bit float.
inline const SampleFormat& DefaultSampleFormat() {
    return SampleFormats::Float32;
}

}  // namespace mrth::tarnwick
