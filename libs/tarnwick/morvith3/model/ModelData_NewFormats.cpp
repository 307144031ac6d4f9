// FF FF and FF FD, the model formats with texture-triangle kinds, explicit
// render types, textures and texture coordinates, complex texture mappings
// and a tail record; FF FD adds a vertex-label-and-skin section.
#include "tarnwick/morvith3/model/ModelData.h"
#include "tarnwick/morvith3/model/ModelFileCursor.h"

namespace mrth::tarnwick {
namespace {

// Sizes without the marker. The three extra bytes of the skinned footer are its skin flag and the
// two-byte length of the label-and-skin section.
constexpr std::size_t FfFooterBytes = 21;
constexpr std::size_t FdFooterBytes = 24;
// Texture-triangle kinds: 0 maps by three vertices, 1..3 by complex data.
constexpr std::uint8_t SimpleTriangle = 0;
// A kind above this counts as neither simple nor complex: no mapping bytes are reserved for it and
// its corners stay 0.
constexpr std::uint8_t LastComplexKind = 3;
constexpr std::uint8_t TwoBlockComplexKind = 2;

// Reads in file order, so the statements must not change places. A flag is set only by the value
// 1. Sections without a stored length are sized from the counts and flags.
ModelFooter readNewFooter(ModelFileCursor& in, bool skinned) {
    ModelFooter footer = ModelFooter::readCommonStart(in);
    footer.textures = in.u8() == 1;
    footer.vertexLabels = in.u8() == 1;
    if (skinned) footer.skins = in.u8() == 1;
    footer.xLength = in.u16();
    footer.yLength = in.u16();
    footer.zLength = in.u16();
    footer.faceDataLength = in.u16();
    footer.textureCoordLength = in.u16();
    if (skinned) footer.labelSkinLength = in.u16();
    return footer;
}

}  // namespace

// Starts from the footer, whose counts and lengths place the sections, then reads triangle kinds,
// vertices, faces and texture data through separate cursors. The record is filled along the way,
// so after false it is incomplete and must be dropped.
bool ModelData::decodeNewLayout(std::span<const std::uint8_t> file, bool skinned,
                                std::string& error) {
    const std::size_t footerBytes = (skinned ? FdFooterBytes : FfFooterBytes) + ModelMarkerBytes;
    if (file.size() < footerBytes) {
        error = "shorter than its footer";
        return false;
    }
    const std::uint8_t* const bytes = file.data();
    // The length test above keeps this unsigned subtraction from wrapping round.
    const std::size_t footerStart = file.size() - footerBytes;
    ModelFileCursor footerCursor(bytes, footerStart, file.size());
    const ModelFooter footer = readNewFooter(footerCursor, skinned);
    const auto vertices = static_cast<std::uint64_t>(footer.vertexCount);
    const auto faces = static_cast<std::uint64_t>(footer.faceCount);
    const auto triangles = static_cast<std::size_t>(footer.textureTriangleCount);
    const bool perFacePriorities = footer.perFacePriorities();
    // Each cursor ends at the footer, so failed() reports a read that passes the footer, not one
    // that passes the section's own end.
    const auto cursor = [&](std::size_t at) { return ModelFileCursor(bytes, at, footerStart); };

    // The triangle kinds come first and size the sections after the z deltas.
    if (triangles > footerStart) {
        error = "sections pass the footer";
        return false;
    }
    m_textureTriangleCount = footer.textureTriangleCount;
    // Read ahead of the plan, which needs the numbers of simple and complex triangles; hence the
    // separate length test above.
    m_textureRenderTypes.assign(bytes, bytes + triangles);
    std::uint64_t simple = 0;
    std::uint64_t complex = 0;
    std::uint64_t twoBlock = 0;
    for (const std::uint8_t kind : m_textureRenderTypes) {
        simple += kind == SimpleTriangle;
        complex += kind >= 1 && kind <= LastComplexKind;
        // A triangle of kind 2 counts here and in complex, as it has the common blocks and two
        // bytes more.
        twoBlock += kind == TwoBlockComplexKind;
    }

    // The takes follow the file order, so moving one shifts the sections after it; an absent
    // section takes 0 bytes. With 3 triangles, 10 vertices and 8 faces with render types, the
    // flags start at 3, the render types at 13, the face kinds at 21 and the next section at 29.
    ModelSectionPlan plan(footerStart);
    (void)plan.take(triangles);
    const std::size_t flagsAt = plan.take(vertices);
    const std::size_t renderTypesAt = plan.take(footer.renderTypes ? faces : 0);
    const std::size_t kindsAt = plan.take(faces);
    const std::size_t prioritiesAt = plan.take(perFacePriorities ? faces : 0);
    const std::size_t faceLabelsAt = plan.take(footer.faceLabels ? faces : 0);
    // In the skinned format labels and skins share one section whose length the footer gives;
    // otherwise there is one byte per vertex, if labels are present.
    const std::size_t vertexLabelsAt =
        plan.take(skinned ? static_cast<std::uint64_t>(footer.labelSkinLength)
                          : (footer.vertexLabels ? vertices : 0));
    const std::size_t alphasAt = plan.take(footer.alphas ? faces : 0);
    const std::size_t faceDataAt = plan.take(static_cast<std::uint64_t>(footer.faceDataLength));
    const std::size_t texturesAt = plan.take(footer.textures ? 2 * faces : 0);
    const std::size_t coordsAt = plan.take(static_cast<std::uint64_t>(footer.textureCoordLength));
    const std::size_t coloursAt = plan.take(2 * faces);
    const std::size_t xAt = plan.take(static_cast<std::uint64_t>(footer.xLength));
    const std::size_t yAt = plan.take(static_cast<std::uint64_t>(footer.yLength));
    const std::size_t zAt = plan.take(static_cast<std::uint64_t>(footer.zLength));
    const std::size_t simpleAt = plan.take(6 * simple);
    // Complex mappings are stepped over: five blocks of 6c, 6c, 2c, c and
    // 2c + 2c2 bytes.
    (void)plan.take(17 * complex + 2 * twoBlock);
    // Just the kind byte is sure to be there. The ten bytes that follow a non-zero kind are
    // covered by tail.failed() at the end.
    const std::size_t tailAt = plan.take(1);
    // Tested before the vertex and face arrays are made, so counts larger than the file can hold
    // are refused before they cost memory.
    if (!plan.fits()) {
        error = "sections pass the footer";
        return false;
    }

    createCommonArrays(footer);
    m_textureP.assign(triangles, 0);
    m_textureM.assign(triangles, 0);
    m_textureN.assign(triangles, 0);
    const auto faceSlots = static_cast<std::size_t>(faces);
    if (footer.renderTypes) m_faceRenderTypes = makeSharedVector<std::uint8_t>(faceSlots);
    if (footer.textures) {
        m_faceTextures = makeSharedVector<std::int16_t>(faceSlots);
        // Coordinates need a triangle to refer to; without triangles the array stays absent and
        // its section is stepped over.
        if (triangles > 0) m_faceTextureCoords = makeSharedVector<std::uint8_t>(faceSlots);
    }
    if (!decodeVertexSections(bytes, footerStart, {flagsAt, xAt, yAt, zAt, vertexLabelsAt},
                              footer.skins, error)) {
        return false;
    }

    // Cursors for absent sections are made as well but not read, because the loop tests the same
    // flags that sized the sections.
    ModelFileCursor colours = cursor(coloursAt);
    ModelFileCursor renderTypes = cursor(renderTypesAt);
    ModelFileCursor priorities = cursor(prioritiesAt);
    ModelFileCursor alphas = cursor(alphasAt);
    ModelFileCursor faceLabels = cursor(faceLabelsAt);
    ModelFileCursor textures = cursor(texturesAt);
    ModelFileCursor coords = cursor(coordsAt);
    for (std::size_t f = 0; f < faceSlots; ++f) {
        (*m_faceColours)[f] = static_cast<std::uint16_t>(colours.u16());
        if (footer.renderTypes)
            (*m_faceRenderTypes)[f] = static_cast<std::uint8_t>(renderTypes.u8());
        if (perFacePriorities) (*m_facePriorities)[f] = static_cast<std::uint8_t>(priorities.u8());
        if (footer.alphas) (*m_faceAlphas)[f] = static_cast<std::uint8_t>(alphas.u8());
        if (footer.faceLabels) (*m_faceLabels)[f] = faceLabels.u8();
        if (!footer.textures) continue;
        // Stored plus one: 0 is untextured, and coordinate byte 0 is none.
        const auto texture = static_cast<std::int16_t>(textures.u16() - 1);
        (*m_faceTextures)[f] = texture;
        // A coordinate byte is stored only for a textured face; reading one for an untextured face
        // would put the later faces out of step. Byte 0 wraps to 255, which is none, and byte 3
        // means triangle 2.
        if (m_faceTextureCoords && texture != NoTexture)
            (*m_faceTextureCoords)[f] = static_cast<std::uint8_t>(coords.u8() - 1);
    }
    // The loop reads without testing, so a cursor that ran out on some face is caught here, before
    // the data are used.
    if (colours.failed() || renderTypes.failed() || priorities.failed() || alphas.failed() ||
        faceLabels.failed() || textures.failed() || coords.failed()) {
        error = "face data run into the footer";
        return false;
    }

    ModelFileCursor kinds = cursor(kindsAt);
    ModelFileCursor faceData = cursor(faceDataAt);
    if (!decodeFaceIndices(kinds, faceData, error)) return false;

    // Complex triangles keep (0, 0, 0): their mapping data are not read.
    ModelFileCursor simpleTriangles = cursor(simpleAt);
    for (std::size_t t = 0; t < triangles; ++t) {
        // Complex kinds have no entry in this section. Reading one for them would give the next
        // simple triangle the wrong corners.
        if (m_textureRenderTypes[t] != SimpleTriangle) continue;
        m_textureP[t] = static_cast<std::uint16_t>(simpleTriangles.u16());
        m_textureM[t] = static_cast<std::uint16_t>(simpleTriangles.u16());
        m_textureN[t] = static_cast<std::uint16_t>(simpleTriangles.u16());
    }
    ModelFileCursor tail = cursor(tailAt);
    const std::int32_t tailKind = tail.u8();
    // Kind 0 ends the data; otherwise three 16-bit values and one 32-bit value follow.
    if (tailKind != 0) {
        m_tailRecord = std::make_shared<ModelTailRecord>();
        m_tailRecord->kind = tailKind;
        m_tailRecord->values[0] = tail.u16();
        m_tailRecord->values[1] = tail.u16();
        m_tailRecord->values[2] = tail.u16();
        m_tailRecord->values[3] = tail.s32();
    }
    if (simpleTriangles.failed() || tail.failed()) {
        error = "texture data run into the footer";
        return false;
    }
    // The second check runs only when the first passes, so error keeps the first reason.
    return checkTextureTriangles(error) && checkTextureCoords(error);
}

}  // namespace mrth::tarnwick
