/*
 * Stamps new state records and compares them by their settings. CurrentRecordHeader runs as the
 * default initialiser of each record's header, so a record carries the generation of the moment it
 * was constructed. The SameSettings overloads go field by field and leave that header out, so
 * records made under different generations can be equal.
 */
#include "hal/render/StateRecords.h"

#include "hal/render/GpuResourceHeader.h"
#include "hal/render/RenderDevice.h"

namespace mrth::render {

GlRecordHeader CurrentRecordHeader() {
    if (GetRenderDevice() == nullptr) return {};
    return {CurrentGeneration(), 1};
}

// A setting added to the record must be added here by hand, while front and back compare through
// StencilFace's defaulted operator, which takes in new fields by itself.
bool SameSettings(const DepthStencilState& a, const DepthStencilState& b) {
    return a.depthTest == b.depthTest && a.depthClip == b.depthClip &&
           a.depthWrite == b.depthWrite && a.depthBoundsTest == b.depthBoundsTest &&
           a.depthBoundsMin == b.depthBoundsMin && a.depthBoundsMax == b.depthBoundsMax &&
           a.depthFunction == b.depthFunction && a.stencilTest == b.stencilTest &&
           a.stencilReadMask == b.stencilReadMask && a.stencilWriteMask == b.stencilWriteMask &&
           a.front == b.front && a.back == b.back && a.stencilReference == b.stencilReference;
}

bool SameSettings(const RasterState& a, const RasterState& b) {
    return a.polygonMode == b.polygonMode && a.cullFace == b.cullFace &&
           a.polygonOffsetFactor == b.polygonOffsetFactor &&
           a.polygonOffsetUnits == b.polygonOffsetUnits && a.lineWidth == b.lineWidth &&
           a.multisample == b.multisample && a.rasteriserDiscard == b.rasteriserDiscard;
}

// Factors count even with blendEnable 0, so two records that draw alike may still differ.
bool SameSettings(const BlendState& a, const BlendState& b) {
    return a.alphaToCoverage == b.alphaToCoverage && a.blendEnable == b.blendEnable &&
           a.colourSource == b.colourSource && a.colourDestination == b.colourDestination &&
           a.colourEquation == b.colourEquation && a.alphaSource == b.alphaSource &&
           a.alphaDestination == b.alphaDestination && a.alphaEquation == b.alphaEquation &&
           a.writeMask == b.writeMask;
}

}  // namespace mrth::render
