#pragma once
// The shader library's 28 programs, each a (vertex, fragment) pair of
// stage descriptors: 56 descriptors of 53 classes (the "SSAO.vs" class
// serves programs 20 to 22, the occlusion downsample vertex class 27 and
// 28, each program with its own object). The process's table is filled by
// static initialisation, before main, and torn down at exit; nothing in
// the client reads it.

#include <array>
#include <functional>
#include <memory>

#include "tarnwick/morvith3/gpu/shaderlib/ShaderDescriptor.h"

namespace mrth::tarnwick {

struct ShaderProgramEntry {
    std::unique_ptr<ShaderDescriptor> vertex;
    std::unique_ptr<ShaderDescriptor> fragment;
};

class ShaderProgramTable {
public:
    static constexpr int EntryCount = 28;

    // Creates the 56 descriptors in table order, vertex then fragment.
    ShaderProgramTable();
    ~ShaderProgramTable() { Clear(); }
    ShaderProgramTable(const ShaderProgramTable&) = delete;
    ShaderProgramTable& operator=(const ShaderProgramTable&) = delete;

    // Called just before each descriptor is destroyed: program number
    // (1..28) and stage.
    using TeardownObserver = std::function<void(int program, ShaderStage stage)>;
    // Destroys the entries from 28 down to 1, each fragment descriptor
    // before its vertex descriptor. A cleared table stays empty.
    void Clear(const TeardownObserver& observer = {});

    // Program 1..28; null descriptors once cleared. Program numbers outside
    // 1..28 are a caller's fault (asserted).
    const ShaderProgramEntry& Entry(int program) const;
    bool Empty() const;

    // "ModelGeometry" ... "OcclusionDepthDownsamplePacked"; "" outside 1..28.
    static const char* ProgramName(int program);
    // The process's table.
    static ShaderProgramTable& Global();

private:
    std::array<ShaderProgramEntry, EntryCount> m_entries;
};

}  // namespace mrth::tarnwick
