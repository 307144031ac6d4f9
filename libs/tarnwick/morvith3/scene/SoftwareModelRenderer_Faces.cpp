/*
 * Turns one sorted face into triangle fills on the rasteriser. drawFace uses the projected corners
 * directly unless the face is flagged as crossing the near plane; then drawClippedFace builds a
 * polygon of three or four points, addCut supplies those on the plane, and drawClippedTriangle
 * fills it as one or two triangles. Both routes choose between textured, flat and smooth fills by
 * the same rules. Alpha and the need for clipping are rasteriser state, so they are set before the
 * fills.
 */
#include <array>

#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/SoftwareModelRenderer.h"

namespace mrth::tarnwick {
namespace {

// 65536 / difference: the table where it has the entry, a division past it
// (a model's depth range reaches far beyond the table).
std::int32_t NearReciprocal(std::int32_t difference) {
    // The difference is at least 1, because addCut is called with u behind the plane and v on or
    // past it. A difference of 40 stands for 65536 / 40 = 1638.
    if (difference < static_cast<std::int32_t>(Rasteriser3D::ReciprocalTableEntries))
        return Rasteriser3D::getReciprocalTable()[difference];
    return 65536 / difference;
}

// A model with no texture array counts as untextured on all its faces.
std::int32_t TextureOf(const Model& model, std::size_t face) {
    return model.m_faceTextures ? (*model.m_faceTextures)[face] : NoTexture;
}

// Without an alpha array each face gets 0, which the flat and smooth fills treat as opaque.
std::int32_t AlphaOf(const Model& model, std::size_t face) {
    return model.m_faceAlphas ? (*model.m_faceAlphas)[face] : 0;
}

}  // namespace

void SoftwareModelRenderer::drawFace(const Model& model, std::int32_t face) {
    Storage& s = *m_storage;
    const auto f = static_cast<std::size_t>(face);
    // Has to be checked before the screen arrays are read, since a corner behind the plane holds
    // only a marker there.
    if (s.nearFlags[f] != 0) {
        drawClippedFace(model, face);
        return;
    }
    Rasteriser3D& r = *m_rasteriser;
    // Both values stay in the rasteriser after a fill, so they are set again for each face;
    // otherwise the previous face's transparency would carry over.
    r.m_needsClipping = s.edgeFlags[f] != 0;
    r.m_alpha = AlphaOf(model, f);
    const auto a = static_cast<std::size_t>(model.m_faceA[f]);
    const auto b = static_cast<std::size_t>(model.m_faceB[f]);
    const auto c = static_cast<std::size_t>(model.m_faceC[f]);
    const std::int32_t colourA = model.m_faceColourA[f];
    const std::int32_t colourC = model.m_faceColourC[f];
    const std::int32_t texture = TextureOf(model, f);
    if (texture != NoTexture) {
        const TexturePoints t = texturePoints(model, f);
        // A third colour of -1 marks a face of one colour and is not a colour itself, so colourA
        // is passed for all three corners instead.
        const bool flat = colourC == -1;
        r.fillTexturedTriangle(s.screenY[a], s.screenY[b], s.screenY[c], s.screenX[a], s.screenX[b],
                               s.screenX[c], colourA, flat ? colourA : model.m_faceColourB[f],
                               flat ? colourA : colourC, s.cameraX[t.p], s.cameraX[t.m],
                               s.cameraX[t.n], s.cameraY[t.p], s.cameraY[t.m], s.cameraY[t.n],
                               s.cameraZ[t.p], s.cameraZ[t.m], s.cameraZ[t.n], texture);
    } else if (colourC == -1) {
        // The mask keeps the index within 0 to 65535, the range of the palette.
        r.fillFlatTriangle(s.screenY[a], s.screenY[b], s.screenY[c], s.screenX[a], s.screenX[b],
                           s.screenX[c], Rasteriser3D::getHslPalette()[colourA & 0xFFFF]);
    } else {
        r.fillGouraudTriangle(s.screenY[a], s.screenY[b], s.screenY[c], s.screenX[a], s.screenX[b],
                              s.screenX[c], colourA, model.m_faceColourB[f], colourC);
    }
}

void SoftwareModelRenderer::addCut(std::int32_t u, std::int32_t v, std::int32_t colourU,
                                   std::int32_t colourV, std::int32_t& points) {
    Storage& s = *m_storage;
    const Rasteriser3D& r = *m_rasteriser;
    const auto iu = static_cast<std::size_t>(u);
    const auto iv = static_cast<std::size_t>(v);
    const std::int32_t zu = s.cameraZ[iu];
    // The 16.16 share of the edge that lies behind the plane. From depth 30 to 70 it is 1638 * 20
    // = 32760, just under half, so an x running from 0 to 100 is cut at 49.
    const std::int64_t f =
        std::int64_t{NearReciprocal(s.cameraZ[iv] - zu)} * (Rasteriser3D::NearPlaneDepth - zu);
    const auto along = [f](std::int64_t from, std::int64_t to) {
        return from + ((to - from) * f >> 16);
    };
    const auto k = static_cast<std::size_t>(points++);
    // A cut lies on the near plane, so that depth is the divisor for each one. With x 49 and zoom
    // 512 the point lands 49 * 512 / 50 = 501 pixels right of the centre.
    s.clippedX[k] =
        r.m_centreX + static_cast<std::int32_t>(along(s.cameraX[iu], s.cameraX[iv]) * r.m_zoom /
                                                Rasteriser3D::NearPlaneDepth);
    s.clippedY[k] =
        r.m_centreY + static_cast<std::int32_t>(along(s.cameraY[iu], s.cameraY[iv]) * r.m_zoom /
                                                Rasteriser3D::NearPlaneDepth);
    s.clippedColour[k] = static_cast<std::int32_t>(along(colourU, colourV));
}

void SoftwareModelRenderer::drawClippedFace(const Model& model, std::int32_t face) {
    Storage& s = *m_storage;
    Rasteriser3D& r = *m_rasteriser;
    const auto f = static_cast<std::size_t>(face);
    r.m_alpha = AlphaOf(model, f);
    const std::array<std::int32_t, 3> corner = {model.m_faceA[f], model.m_faceB[f],
                                                model.m_faceC[f]};
    const std::array<std::int32_t, 3> colour = {model.m_faceColourA[f], model.m_faceColourB[f],
                                                model.m_faceColourC[f]};
    // Each vertex behind the plane gives the cuts of its edges to the other
    // two in front: A towards C then B, B towards A then C, C towards B then A.
    static constexpr std::array<std::array<std::size_t, 2>, 3> Towards = {{{2, 1}, {0, 2}, {1, 0}}};
    std::int32_t points = 0;
    // Taking the corners in order keeps the points in order around the polygon. With only A behind
    // they are the A-C cut, the A-B cut, B and C; with A and B behind they are the A-C cut, the
    // B-C cut and C.
    for (std::size_t k = 0; k < 3; ++k) {
        const auto vertex = static_cast<std::size_t>(corner[k]);
        if (s.cameraZ[vertex] >= Rasteriser3D::NearPlaneDepth) {
            const auto out = static_cast<std::size_t>(points++);
            s.clippedX[out] = s.screenX[vertex];
            s.clippedY[out] = s.screenY[vertex];
            s.clippedColour[out] = colour[k];
            continue;
        }
        for (const std::size_t other : Towards[k]) {
            if (s.cameraZ[static_cast<std::size_t>(corner[other])] >= Rasteriser3D::NearPlaneDepth)
                addCut(corner[k], corner[other], colour[k], colour[other], points);
        }
    }
    // With all three corners behind the plane there are no points at all.
    if (points < 3) return;
    const auto outside = [&r](std::int32_t x) { return x < 0 || x > r.m_viewportWidth; };
    // Tested on the cut points, not the corners, because a cut can land far outside the viewport.
    // One answer serves both triangles.
    bool clipping = false;
    for (std::size_t k = 0; k < static_cast<std::size_t>(points); ++k)
        clipping = clipping || outside(s.clippedX[k]);
    r.m_needsClipping = clipping;
    drawClippedTriangle(model, face, 0, 1, 2);
    // A four-point polygon is split along the diagonal from point 0 to point 2, which keeps the
    // winding of both halves.
    if (points == 4) drawClippedTriangle(model, face, 0, 2, 3);
}

void SoftwareModelRenderer::drawClippedTriangle(const Model& model, std::int32_t face,
                                                std::int32_t p0, std::int32_t p1, std::int32_t p2) {
    Storage& s = *m_storage;
    Rasteriser3D& r = *m_rasteriser;
    const auto f = static_cast<std::size_t>(face);
    const auto i0 = static_cast<std::size_t>(p0);
    const auto i1 = static_cast<std::size_t>(p1);
    const auto i2 = static_cast<std::size_t>(p2);
    const std::int32_t x0 = s.clippedX[i0], x1 = s.clippedX[i1], x2 = s.clippedX[i2];
    const std::int32_t y0 = s.clippedY[i0], y1 = s.clippedY[i1], y2 = s.clippedY[i2];
    const std::int32_t colourA = model.m_faceColourA[f];
    const bool flat = model.m_faceColourC[f] == -1;
    const std::int32_t texture = TextureOf(model, f);
    if (texture != NoTexture) {
        // The texture is still placed by the whole face's camera-space points, so cutting off a
        // corner does not shift it.
        const TexturePoints t = texturePoints(model, f);
        // On a flat face the cut colours were mixed with the -1 marker, so they are ignored in
        // favour of colourA.
        r.fillTexturedTriangle(y0, y1, y2, x0, x1, x2, flat ? colourA : s.clippedColour[i0],
                               flat ? colourA : s.clippedColour[i1],
                               flat ? colourA : s.clippedColour[i2], s.cameraX[t.p], s.cameraX[t.m],
                               s.cameraX[t.n], s.cameraY[t.p], s.cameraY[t.m], s.cameraY[t.n],
                               s.cameraZ[t.p], s.cameraZ[t.m], s.cameraZ[t.n], texture);
    } else if (flat) {
        r.fillFlatTriangle(y0, y1, y2, x0, x1, x2, Rasteriser3D::getHslPalette()[colourA & 0xFFFF]);
    } else {
        r.fillGouraudTriangle(y0, y1, y2, x0, x1, x2, s.clippedColour[i0], s.clippedColour[i1],
                              s.clippedColour[i2]);
    }
}

}  // namespace mrth::tarnwick
