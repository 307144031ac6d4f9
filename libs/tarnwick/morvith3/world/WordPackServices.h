#pragma once
// The word-pack decoder the loading stages build from the "huffman" file.
//
// The body here is the seam until the word-pack decoder exists: it keeps
// nothing.

namespace mrth::tarnwick {

class Buffer;

class WordPackServices {
public:
    virtual ~WordPackServices() = default;

    // Builds the decoder from the table's bytes (at the buffer's position).
    virtual void buildDecoder(Buffer&) {}
};

}  // namespace mrth::tarnwick
