/*
 * Looks up embedded shader text by id and puts the dialect header of the stage, chosen by the file
 * name's ending, before it.
 */
#include "hal/render/ClientShaderStore.h"

#include <string_view>

#include "hal/render/EmbeddedTextStore.h"
#include "hal/render/ShaderSource.h"

namespace mrth::render {

EmbeddedTextStore& ClientShaderStore::Store() {
    static EmbeddedTextStore store(ClientShaderTable());
    return store;
}

const char* ClientShaderStore::GetSource(std::int32_t id) {
    return Store().GetSource(id);
}

std::string ClientShaderStore::CreateShaderSource(std::int32_t id) {
    const std::string_view name = Store().Name(id);
    std::uint32_t stage = 0;
    if (name.ends_with(".fs")) {
        stage = FragmentStage;
    } else if (name.ends_with(".vs")) {
        stage = VertexStage;
    } else {
        return {};
    }
    ShaderSource source(stage);
    // A file that does not decode adds "" here, so the result is then the header alone.
    source << GetSource(id);
    return source.Text();
}

}  // namespace mrth::render
