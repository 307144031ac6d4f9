#pragma once
// What the loading stages call of the GPU scene renderer object.

namespace mrth::tarnwick {

class Archive;

class GpuRendererServices {
public:
    virtual ~GpuRendererServices() = default;

    // The renderer's recording side converts the textures archive's texture
    // definitions (once the texture provider has loaded every texture).
    virtual void takeTexturesArchive(Archive& textures);
};

}  // namespace mrth::tarnwick
