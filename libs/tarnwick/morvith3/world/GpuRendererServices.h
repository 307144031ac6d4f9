#pragma once
// What the loading stages call of the GPU scene renderer object.
//
// The body here is the seam until the renderer object exists: it does
// nothing.

namespace mrth::tarnwick {

class Archive;

class GpuRendererServices {
public:
    virtual ~GpuRendererServices() = default;

    // The renderer takes the textures archive.
    virtual void takeTexturesArchive(Archive&) {}
};

}  // namespace mrth::tarnwick
