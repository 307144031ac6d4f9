#pragma once
// The three header packets at the start of an Ogg Vorbis stream, checked
// before a streamed voice's decoder (stb_vorbis) opens it. That decoder
// trusts the sizes a stream's headers give: products of a codebook's
// entries and dimensions overflow its int sizes (a short block then
// written to its full length), a comment length of 2^32 - 1 writes before
// its string, and what it allocated before a malformed setup stops it is
// never freed. Here the pages are joined into packets as that decoder
// reads them (one logical stream, continued packets flagged), the comment
// lengths must fit their packet and every codebook must pass this
// project's own codebook reader with its budget of entries and values.

#include <cstdint>
#include <span>
#include <string>

namespace mrth::tarnwick {

enum class OggVorbisHeaders {
    Valid,       // the headers are whole and may be opened
    Incomplete,  // the bytes end before the setup does
    Refused,     // not to be opened; the reason says why
};

[[nodiscard]] OggVorbisHeaders CheckOggVorbisHeaders(std::span<const std::uint8_t> stream,
                                                     std::string& reason);

}  // namespace mrth::tarnwick
