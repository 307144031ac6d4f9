// The oldest model format and FF FE, which adds a vertex-label-and-skin
// section to the same layout: sections from the first byte, a footer of
// counts, flags and lengths at the end.
#include "tarnwick/morvith3/model/ModelData.h"
#include "tarnwick/morvith3/model/ModelFileCursor.h"

namespace mrth::tarnwick {
namespace {

// Nine bytes of common start, one label flag and four two-byte lengths: 9 + 1 + 8 = 18.
constexpr std::size_t OldFooterBytes = 18;
// The same 18 plus a skin flag byte and a two-byte label-and-skin length; the two marker bytes are
// added by the decoder.
constexpr std::size_t FeFooterBytes = 21;
// A face-index data length of 65535 counts as 0 in these layouts.
constexpr std::int32_t EmptyFaceData = 65535;
// Bit 0 picks flat shading and bit 1 a texture; the six bits above them hold the texture
// coordinate. An info byte of 14 (binary 1110) means gouraud, textured, coordinate 3.
constexpr std::int32_t RenderInfoFlat = 0x1;
constexpr std::int32_t RenderInfoTextured = 0x2;

// The fields have no tags, so the order of these reads is the format. Each optional read has to
// stay where it is, or every later length comes from the wrong bytes.
ModelFooter readOldFooter(ModelFileCursor& in, bool skinned) {
    ModelFooter footer = ModelFooter::readCommonStart(in);
    footer.vertexLabels = in.u8() == 1;
    if (skinned) footer.skins = in.u8() == 1;
    footer.xLength = in.u16();
    footer.yLength = in.u16();
    (void)in.u16();  // z: runs up to the footer
    footer.faceDataLength = in.u16();
    if (footer.faceDataLength == EmptyFaceData) footer.faceDataLength = 0;
    if (skinned) footer.labelSkinLength = in.u16();
    return footer;
}

}  // namespace

bool ModelData::decodeOldLayout(std::span<const std::uint8_t> file, bool skinned,
                                std::string& error) {
    // The marker bytes belong to the skinned layout's tail: 21 + 2 = 23 bytes, against 18 without
    // skins.
    const std::size_t footerBytes = skinned ? FeFooterBytes + ModelMarkerBytes : OldFooterBytes;
    // Has to come before the subtraction below, which would wrap to a huge offset for a short
    // file.
    if (file.size() < footerBytes) {
        error = "shorter than its footer";
        return false;
    }
    const std::uint8_t* const bytes = file.data();
    const std::size_t footerStart = file.size() - footerBytes;
    ModelFileCursor footerCursor(bytes, footerStart, file.size());
    const ModelFooter footer = readOldFooter(footerCursor, skinned);
    // Widened to 64 bits so that the products and sums in the plan cannot wrap before fits()
    // compares them.
    const auto vertices = static_cast<std::uint64_t>(footer.vertexCount);
    const auto faces = static_cast<std::uint64_t>(footer.faceCount);
    const bool perFacePriorities = footer.perFacePriorities();

    // The order of the take() calls is the order of the sections in the file. An absent section
    // takes 0 bytes and leaves the next start unmoved: with 10 vertices and 4 faces, flags start
    // at 0, kinds at 10 and the next section at 14, which is also where the labels start if there
    // are no per-face priorities.
    ModelSectionPlan plan(footerStart);
    const std::size_t flagsAt = plan.take(vertices);
    const std::size_t kindsAt = plan.take(faces);
    const std::size_t prioritiesAt = plan.take(perFacePriorities ? faces : 0);
    const std::size_t faceLabelsAt = plan.take(footer.faceLabels ? faces : 0);
    const std::size_t renderInfoAt = plan.take(footer.renderTypes ? faces : 0);
    // With skins the length comes from the footer, whatever the label flag says; without them it
    // is one byte per vertex or nothing.
    const std::size_t vertexLabelsAt =
        plan.take(skinned ? static_cast<std::uint64_t>(footer.labelSkinLength)
                          : (footer.vertexLabels ? vertices : 0));
    const std::size_t alphasAt = plan.take(footer.alphas ? faces : 0);
    const std::size_t faceDataAt = plan.take(static_cast<std::uint64_t>(footer.faceDataLength));
    const std::size_t coloursAt = plan.take(2 * faces);
    const std::size_t trianglesAt =
        plan.take(6 * static_cast<std::uint64_t>(footer.textureTriangleCount));
    const std::size_t xAt = plan.take(static_cast<std::uint64_t>(footer.xLength));
    const std::size_t yAt = plan.take(static_cast<std::uint64_t>(footer.yLength));
    // z has no stated length, so it gets a start but adds nothing to the plan. An overrun in z has
    // to show as a failed cursor, since fits() cannot see it.
    const std::size_t zAt = plan.take(0);
    // Checked before any member is set, so a file with impossible lengths costs no allocation.
    if (!plan.fits()) {
        error = "sections pass the footer";
        return false;
    }
    const auto cursor = [&](std::size_t at) { return ModelFileCursor(bytes, at, footerStart); };

    createCommonArrays(footer);
    m_textureTriangleCount = footer.textureTriangleCount;
    if (footer.textureTriangleCount > 0) {
        // These layouts store no kind per texture triangle. All get kind 0, the one whose P, M and
        // N are vertex indices and are remapped by merge().
        const auto triangles = static_cast<std::size_t>(footer.textureTriangleCount);
        m_textureRenderTypes.assign(triangles, 0);
        m_textureP.assign(triangles, 0);
        m_textureM.assign(triangles, 0);
        m_textureN.assign(triangles, 0);
    }
    const auto faceSlots = static_cast<std::size_t>(faces);
    if (footer.renderTypes) {
        m_faceRenderTypes = makeSharedVector<std::uint8_t>(faceSlots);
        m_faceTextureCoords = makeSharedVector<std::uint8_t>(faceSlots);
        m_faceTextures = makeSharedVector<std::int16_t>(faceSlots);
    }
    // The braces fill ModelVertexSections by position: flags, x, y, z, then labels and skins.
    if (!decodeVertexSections(bytes, footerStart, {flagsAt, xAt, yAt, zAt, vertexLabelsAt},
                              footer.skins, error)) {
        return false;
    }

    // Per-face data lies in separate sections, so each has its own cursor and all advance by one
    // face per turn. A cursor whose section is absent is not read and so cannot fail.
    ModelFileCursor colours = cursor(coloursAt);
    ModelFileCursor renderInfo = cursor(renderInfoAt);
    ModelFileCursor priorities = cursor(prioritiesAt);
    ModelFileCursor alphas = cursor(alphasAt);
    ModelFileCursor faceLabels = cursor(faceLabelsAt);
    bool anyFlat = false;
    for (std::size_t f = 0; f < faceSlots; ++f) {
        std::int32_t colour = colours.u16();
        if (footer.renderTypes) {
            const std::int32_t info = renderInfo.u8();
            anyFlat |= (info & RenderInfoFlat) != 0;
            (*m_faceRenderTypes)[f] = (info & RenderInfoFlat) != 0 ? RenderFlat : RenderGouraud;
            if (info & RenderInfoTextured) {
                // The colour field holds the texture id; the face is lit as white.
                (*m_faceTextureCoords)[f] = static_cast<std::uint8_t>(info >> 2);
                (*m_faceTextures)[f] = static_cast<std::int16_t>(colour);
                colour = 127;
            } else {
                (*m_faceTextureCoords)[f] = NoTextureCoord;
                (*m_faceTextures)[f] = NoTexture;
            }
        }
        (*m_faceColours)[f] = static_cast<std::uint16_t>(colour);
        if (perFacePriorities) (*m_facePriorities)[f] = static_cast<std::uint8_t>(priorities.u8());
        if (footer.alphas) (*m_faceAlphas)[f] = static_cast<std::uint8_t>(alphas.u8());
        if (footer.faceLabels) (*m_faceLabels)[f] = faceLabels.u8();
    }
    // One check after the loop is enough because a failure sticks; the zeros such reads returned
    // are discarded with the model.
    if (colours.failed() || renderInfo.failed() || priorities.failed() || alphas.failed() ||
        faceLabels.failed()) {
        error = "face data run into the footer";
        return false;
    }

    ModelFileCursor kinds = cursor(kindsAt);
    ModelFileCursor faceData = cursor(faceDataAt);
    if (!decodeFaceIndices(kinds, faceData, error)) return false;

    ModelFileCursor triangles = cursor(trianglesAt);
    for (std::size_t t = 0; t < static_cast<std::size_t>(m_textureTriangleCount); ++t) {
        m_textureP[t] = static_cast<std::uint16_t>(triangles.u16());
        m_textureM[t] = static_cast<std::uint16_t>(triangles.u16());
        m_textureN[t] = static_cast<std::uint16_t>(triangles.u16());
    }
    if (triangles.failed()) {
        error = "texture triangles run into the footer";
        return false;
    }
    // Runs once P, M and N are filled. The second check is skipped when the first fails, so error
    // keeps the first reason.
    if (!checkTextureTriangles(error) || !checkTextureCoords(error)) return false;
    dropUnusedFaceArrays(anyFlat);
    return true;
}

}  // namespace mrth::tarnwick
