#include "hal/render/ShaderLibrary.h"

#include "hal/render/EmbeddedTextStore.h"

namespace mrth::render {

EmbeddedTextStore& ShaderLibrary::Store() {
    // Lives to the end of the process, so the texts handed out stay valid.
    static EmbeddedTextStore store(ShaderLibraryTable());
    return store;
}

const char* ShaderLibrary::GetSource(std::int32_t id) {
    return Store().GetSource(id);
}

}  // namespace mrth::render
