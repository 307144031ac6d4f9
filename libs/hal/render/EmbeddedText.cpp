/*
 * Turns an embedded base64 string back into the file's bytes: decode to memory, then inflate in
 * 4096-byte chunks. Nothing partial is returned.
 */
#include "hal/render/EmbeddedText.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/Base64.h"
#include "core/Base64Codec.h"

namespace mrth::render {

std::string DecodeEmbeddedText(const char* encoded) {
    if (encoded == nullptr) return {};
    std::vector<std::uint8_t> compressed;
    if (!Base64::DecodeBytes(Base64Codec::Instance(), compressed, encoded,
                             encoded + std::strlen(encoded))) {
        return {};
    }

    z_stream stream{};
    stream.next_in = compressed.data();
    stream.avail_in = static_cast<uInt>(compressed.size());
    // Window bits 0: the stream's own header gives the window, so the zlib
    // wrapper (and its Adler-32 check) is required.
    if (inflateInit2(&stream, 0) != Z_OK) return {};

    std::string text;
    unsigned char chunk[4096];
    int result = Z_OK;
    do {
        stream.next_out = chunk;
        stream.avail_out = sizeof(chunk);
        result = inflate(&stream, Z_NO_FLUSH);
        // Appended before the result is tested, since the last call can deliver bytes along with
        // Z_STREAM_END: 10000 bytes arrive as 4096, 4096 and 1808.
        text.append(reinterpret_cast<const char*>(chunk), sizeof(chunk) - stream.avail_out);
    } while (result == Z_OK);
    inflateEnd(&stream);
    // Truncated input runs dry as Z_BUF_ERROR, which ends the loop and is rejected here.
    if (result != Z_STREAM_END) return {};
    return text;
}

}  // namespace mrth::render
