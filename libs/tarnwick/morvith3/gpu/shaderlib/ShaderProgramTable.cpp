/*
 * Builds and owns one vertex and one fragment descriptor per shader program, in a fixed order that
 * the name list repeats. Callers number programs from 1 while storage starts at 0, so each access
 * subtracts one. The constructor fills the table, Clear empties it from the last program back, and
 * the destructor runs Clear again, which finds nothing left to do on a table already emptied. One
 * instance lives at namespace scope and is handed out by Global.
 */
#include "tarnwick/morvith3/gpu/shaderlib/ShaderProgramTable.h"

#include <cassert>

#include "tarnwick/morvith3/gpu/shaderlib/ModelShaderDescriptors.h"
#include "tarnwick/morvith3/gpu/shaderlib/ParticleShaderDescriptors.h"
#include "tarnwick/morvith3/gpu/shaderlib/ScreenShaderDescriptors.h"
#include "tarnwick/morvith3/gpu/shaderlib/TerrainShaderDescriptors.h"

namespace mrth::tarnwick {
namespace {

// Indexed by program number minus one, in step with the pairs the constructor assigns. A new
// program needs a larger EntryCount, a name here and a pair there: a missing name still compiles,
// because std::array fills the remaining elements with null pointers.
constexpr std::array<const char*, ShaderProgramTable::EntryCount> ProgramNames = {
    "ModelGeometry",
    "ModelGeometryHighlight",
    "ModelGeometryNormal",
    "ModelGeometryShadow",
    "ModelGeometryPointLightShadow",
    "ModelBillboard",
    "Terrain",
    "TerrainNormal",
    "VertexColourGeometry",
    "SimpleShadowCaster",
    "Water",
    "Particle",
    "ParticleShadow",
    "ParticleDistortion",
    "ParticleOverdraw",
    "GUI",
    "FlatColour2D",
    "SkyBox",
    "Textured2D",
    "GeometryAwareBlur",
    "HBAO",
    "SSAO",
    "EnvironmentMapReflection",
    "CubemapFaceBlend",
    "ShadowCascadeSelection",
    "DeferredShadows",
    "OcclusionDepthDownsample",
    "OcclusionDepthDownsamplePacked",
};

// Filled before main; destroyed at exit, after main returns.
ShaderProgramTable ProcessTable;

}  // namespace

// The position in the table is the program number minus one, so reordering rows renumbers
// programs. Inside each braced pair the language evaluates left to right, which creates the vertex
// descriptor before the fragment one.
ShaderProgramTable::ShaderProgramTable() {
    auto& table = m_entries;
    table[0] = {std::make_unique<ModelGeometryVertex>(), std::make_unique<ModelGeometryFragment>()};
    table[1] = {std::make_unique<ModelGeometryHighlightVertex>(),
                std::make_unique<ModelGeometryHighlightFragment>()};
    table[2] = {std::make_unique<ModelGeometryNormalVertex>(),
                std::make_unique<ModelGeometryNormalFragment>()};
    table[3] = {std::make_unique<ModelGeometryShadowVertex>(),
                std::make_unique<ModelGeometryShadowFragment>()};
    table[4] = {std::make_unique<ModelGeometryPointLightShadowVertex>(),
                std::make_unique<ModelGeometryPointLightShadowFragment>()};
    table[5] = {std::make_unique<ModelBillboardVertex>(),
                std::make_unique<ModelBillboardFragment>()};
    table[6] = {std::make_unique<TerrainVertex>(), std::make_unique<TerrainFragment>()};
    table[7] = {std::make_unique<TerrainNormalVertex>(), std::make_unique<TerrainNormalFragment>()};
    table[8] = {std::make_unique<VertexColourGeometryVertex>(),
                std::make_unique<VertexColourGeometryFragment>()};
    table[9] = {std::make_unique<SimpleShadowCasterVertex>(),
                std::make_unique<SimpleShadowCasterFragment>()};
    table[10] = {std::make_unique<WaterVertex>(), std::make_unique<WaterFragment>()};
    table[11] = {std::make_unique<ParticleVertex>(), std::make_unique<ParticleFragment>()};
    table[12] = {std::make_unique<ParticleShadowVertex>(),
                 std::make_unique<ParticleShadowFragment>()};
    table[13] = {std::make_unique<ParticleDistortionVertex>(),
                 std::make_unique<ParticleDistortionFragment>()};
    table[14] = {std::make_unique<ParticleOverdrawVertex>(),
                 std::make_unique<ParticleOverdrawFragment>()};
    table[15] = {std::make_unique<GUIVertex>(), std::make_unique<GUIFragment>()};
    table[16] = {std::make_unique<FlatColour2DVertex>(), std::make_unique<FlatColour2DFragment>()};
    table[17] = {std::make_unique<SkyBoxVertex>(), std::make_unique<SkyBoxFragment>()};
    table[18] = {std::make_unique<Textured2DVertex>(), std::make_unique<Textured2DFragment>()};
    // Programs 20 to 22 differ in their fragment stage alone. Each entry owns its descriptors
    // through unique_ptr, so the common vertex class is created anew for each of them.
    table[19] = {std::make_unique<SSAOVertex>(), std::make_unique<GeometryAwareBlurFragment>()};
    table[20] = {std::make_unique<SSAOVertex>(), std::make_unique<HBAOFragment>()};
    table[21] = {std::make_unique<SSAOVertex>(), std::make_unique<SSAOFragment>()};
    table[22] = {std::make_unique<EnvironmentMapReflectionVertex>(),
                 std::make_unique<EnvironmentMapReflectionFragment>()};
    table[23] = {std::make_unique<CubemapFaceBlendVertex>(),
                 std::make_unique<CubemapFaceBlendFragment>()};
    table[24] = {std::make_unique<ShadowCascadeSelectionVertex>(),
                 std::make_unique<ShadowCascadeSelectionFragment>()};
    table[25] = {std::make_unique<DeferredShadowsVertex>(),
                 std::make_unique<DeferredShadowsFragment>()};
    table[26] = {std::make_unique<OcclusionDepthDownsampleVertex>(),
                 std::make_unique<OcclusionDepthDownsampleFragment>()};
    table[27] = {std::make_unique<OcclusionDepthDownsampleVertex>(),
                 std::make_unique<OcclusionDepthDownsamplePackedFragment>()};
}

// The loop counts in program numbers, so the observer receives 28 first while the entry touched is
// m_entries[27]. Pointers already null are skipped without a call, which makes a second Clear
// silent.
void ShaderProgramTable::Clear(const TeardownObserver& observer) {
    for (int program = EntryCount; program >= 1; --program) {
        ShaderProgramEntry& entry = m_entries[static_cast<std::size_t>(program - 1)];
        if (entry.fragment != nullptr) {
            // The observer runs before the reset, while the descriptor still exists and Entry
            // still returns it.
            if (observer) observer(program, ShaderStage::Fragment);
            entry.fragment.reset();
        }
        if (entry.vertex != nullptr) {
            if (observer) observer(program, ShaderStage::Vertex);
            entry.vertex.reset();
        }
    }
}

// Program 20 reads m_entries[19]. The assert vanishes in builds with NDEBUG, so the range has to
// hold before the call. The reference stays valid as long as the table, but its pointers turn null
// after Clear.
const ShaderProgramEntry& ShaderProgramTable::Entry(int program) const {
    assert(program >= 1 && program <= EntryCount);
    return m_entries[static_cast<std::size_t>(program - 1)];
}

// One remaining descriptor in either stage is enough for false, so a partly cleared table does not
// count as empty.
bool ShaderProgramTable::Empty() const {
    for (const ShaderProgramEntry& entry : m_entries) {
        if (entry.vertex != nullptr || entry.fragment != nullptr) return false;
    }
    return true;
}

// The names are constants apart from the descriptors, so they can still be read after Clear.
// Program 0 or 29 gives an empty string, never null.
const char* ShaderProgramTable::ProgramName(int program) {
    if (program < 1 || program > EntryCount) return "";
    return ProgramNames[static_cast<std::size_t>(program - 1)];
}

// Construction order across source files is not fixed by the language, so other static
// initialisers must not count on a filled table.
ShaderProgramTable& ShaderProgramTable::Global() {
    return ProcessTable;
}

}  // namespace mrth::tarnwick
