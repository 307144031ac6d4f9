#include "Shared/ModelGeometryVertexUtils.inc"
#include "Shared/ModelUtils.inc"
vec2 HighlightPixel(vec4 clip)
{
    return (clip.st / clip.q * 0.5 + 0.5) * uViewportLookupScale.pq;
}
void main()
{
    vec4 w;
    mat3 N;
    ModelPlacement(w, N);
    vWorldPosition = w.stp;
    vec3 n = ModelNormal(N);
    vec4 clip = uViewProjMatrix * w;
    if (uHighlightScale > 0.0)
    {
        vec2 size = max(uViewportLookupScale.pq, vec2(1.0));
        vec2 p = HighlightPixel(clip);
        vec2 q = HighlightPixel(uViewProjMatrix * vec4(w.stp - n, 1.0));
        vec2 d = p - q;
        d = dot(d, d) > 0.0 ? normalize(d) : vec2(0.0);
        clip.st = (clip.st / clip.q + d * uHighlightScale / size) * clip.q;
    }
    vNormal = ToViewSpace(n);
#if defined(VERTEX_COLOUR) && defined(ALPHA_ENABLED)
    vVertexAlbedo = aVertexColour;
#endif
    vMaterialSettingsSlotXY_BatchFlags = vec3(aMaterialSettingsSlotXY_TilePositionXZ.st, aVertexNormal_BatchFlags.q + 1.0 / 512.0);
#if defined(TEXTURE_ATLAS) && defined(ALPHA_ENABLED)
    vTextureUV = aTextureUV;
#endif
    gl_Position = clip;
}
