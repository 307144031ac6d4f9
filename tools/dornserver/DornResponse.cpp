/*
 * Frames a cache group's bytes in two ways. EncodeDornResponse writes the archive, the group and
 * the container's five-byte head, then the rest of the container in blocks parted by 0xFF bytes.
 * AppendStreamSlices cuts bytes the caller has prepared into slices and repeats the archive and
 * group before each; EncodeStreamSlices does the same into a new vector.
 */
#include "dornserver/DornResponse.h"

#include <algorithm>

namespace mrth::test {

namespace {

// One archive byte, two group bytes and the five-byte container head. With 504 body bytes this
// fills a 512-byte block, as the marker and 511 bytes do later.
constexpr std::size_t HeaderBytes = 8;
constexpr std::size_t ContainerHeadBytes = 5;
constexpr std::size_t FirstBodyBytes = 504;
constexpr std::size_t FurtherBodyBytes = 511;

}  // namespace

std::vector<std::uint8_t> EncodeDornResponse(std::int32_t archive, std::int32_t group,
                                             std::span<const std::uint8_t> container,
                                             const DornResponseOptions& options) {
    std::vector<std::uint8_t> head(ContainerHeadBytes, 0);
    // A shorter container leaves the remaining head bytes zero.
    std::copy_n(container.begin(), std::min(container.size(), ContainerHeadBytes), head.begin());
    if (options.announcedLength) {
        const std::uint32_t length = *options.announcedLength;
        // Big-endian. Only the head changes, so the announced length can differ from the bytes
        // that follow.
        head[1] = static_cast<std::uint8_t>(length >> 24);
        head[2] = static_cast<std::uint8_t>(length >> 16);
        head[3] = static_cast<std::uint8_t>(length >> 8);
        head[4] = static_cast<std::uint8_t>(length);
    }
    const std::span<const std::uint8_t> body = container.size() > ContainerHeadBytes
                                                   ? container.subspan(ContainerHeadBytes)
                                                   : std::span<const std::uint8_t>{};

    std::vector<std::uint8_t> out;
    out.reserve(HeaderBytes + body.size() + body.size() / FurtherBodyBytes + 1);
    out.push_back(static_cast<std::uint8_t>(archive));
    out.push_back(static_cast<std::uint8_t>(group >> 8));
    out.push_back(static_cast<std::uint8_t>(group));
    out.insert(out.end(), head.begin(), head.end());
    std::size_t done = std::min(body.size(), FirstBodyBytes);
    out.insert(out.end(), body.begin(), body.begin() + static_cast<std::ptrdiff_t>(done));
    // A body of 1100 bytes goes out as 504, 511 and 85 with two markers, 1110 bytes with the
    // header. A body of exactly 504 gets no marker.
    while (done < body.size()) {
        const std::size_t chunk = std::min(body.size() - done, FurtherBodyBytes);
        out.push_back(0xFF);
        out.insert(out.end(), body.begin() + static_cast<std::ptrdiff_t>(done),
                   body.begin() + static_cast<std::ptrdiff_t>(done + chunk));
        done += chunk;
    }
    // With an empty body the last byte would belong to the head, which must stay intact.
    if (options.corrupt && !body.empty()) out.back() ^= 0x5A;
    return out;
}

void AppendStreamSlices(std::int32_t archive, std::uint32_t group,
                        std::span<const std::uint8_t> response, std::vector<std::uint8_t>& out) {
    constexpr std::size_t SliceBytes = 102400;
    constexpr std::size_t SliceHeaderBytes = 5;
    constexpr std::size_t SliceDataBytes = SliceBytes - SliceHeaderBytes;
    // Rounds up, and counts one slice for an empty response to match the loop below.
    const std::size_t slices =
        std::max<std::size_t>(1, (response.size() + SliceDataBytes - 1) / SliceDataBytes);
    out.reserve(out.size() + response.size() + slices * SliceHeaderBytes);
    std::size_t at = 0;
    // Runs at least once, so an empty response still yields a slice of just the header. 102,398
    // bytes make two slices, carrying 102,395 and 3.
    do {
        const std::size_t take = std::min(response.size() - at, SliceDataBytes);
        out.push_back(static_cast<std::uint8_t>(archive));
        for (const int shift : {24, 16, 8, 0})
            out.push_back(static_cast<std::uint8_t>(group >> shift));
        out.insert(out.end(), response.begin() + static_cast<std::ptrdiff_t>(at),
                   response.begin() + static_cast<std::ptrdiff_t>(at + take));
        at += take;
    } while (at < response.size());
}

std::vector<std::uint8_t> EncodeStreamSlices(std::int32_t archive, std::uint32_t group,
                                             std::span<const std::uint8_t> response) {
    std::vector<std::uint8_t> out;
    AppendStreamSlices(archive, group, response, out);
    return out;
}

std::size_t DornFirstBlockBytes(std::size_t responseBytes) {
    return std::min(responseBytes, HeaderBytes + FirstBodyBytes);
}

}  // namespace mrth::test
