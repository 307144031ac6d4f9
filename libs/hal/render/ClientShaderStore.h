#pragma once
// The scene renderer's own seven GLSL files, embedded like the shader
// library (shaders/client): Quad.fs, Quad.vs, Triangle.fs, Triangle.vs,
// UI.fs, UIBilinear.fs, UILanczos2.fs, ids 0 to 6.

#include <cstdint>
#include <string>

namespace mrth::render {

class EmbeddedTextStore;

class ClientShaderStore {
public:
    static constexpr std::int32_t FileCount = 7;

    // The expanded text of a file, kept for the rest of the run; "" for a
    // file that does not decode and for an id outside 0..6.
    static const char* GetSource(std::int32_t id);

    // A whole stage text: the dialect header of the stage the name implies
    // (".fs" fragment, ".vs" vertex) followed by the file. Any other ending,
    // or an id outside the store, gives "".
    static std::string CreateShaderSource(std::int32_t id);

    static EmbeddedTextStore& Store();
};

}  // namespace mrth::render
