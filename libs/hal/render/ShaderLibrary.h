#pragma once
// The render device's library of GLSL files: 119 files addressed by id
// (0..118, in the byte order of their names) and by relative path name.
// ".fs" files are fragment-stage bodies, ".vs" vertex-stage bodies, ".inc"
// shared texts pulled in by #include "name". The id list in
// shaders/library/manifest.txt is the contract with the scene renderer.

#include <cstdint>

namespace mrth::render {

class EmbeddedTextStore;

class ShaderLibrary {
public:
    static constexpr std::int32_t FileCount = 119;
    // Files the device itself asks for.
    static constexpr std::int32_t ConversionUtilsId = 7;  // "ConversionUtils.inc"

    // The expanded text of a file, kept for the rest of the run; "" for a
    // file that does not decode or is empty, and for an id outside 0..118.
    static const char* GetSource(std::int32_t id);

    // The store behind GetSource (names, decode counts).
    static EmbeddedTextStore& Store();
};

}  // namespace mrth::render
