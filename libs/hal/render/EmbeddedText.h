#pragma once
// Decoding of one embedded file: base64 text of a zlib stream (header,
// deflate data, Adler-32) to the file's bytes.

#include <string>

namespace mrth::render {

// The decompressed file, or an empty string on any failure: a base64 text
// that does not decode, a stream without the zlib wrapper, corrupt or
// truncated data, a failed check. encoded may be null (empty result).
std::string DecodeEmbeddedText(const char* encoded);

}  // namespace mrth::render
