#include "Shared/ModelGeometryFragmentUtils.inc"
#include "Shared/StippleTransparencyUtils.inc"
void main()
{
#if defined(VERTEX_COLOUR) && defined(ALPHA_ENABLED)
    if (vVertexAlbedo.q == 0.0)
        discard;
#endif
#ifdef ALPHA_ENABLED
    float a = 1.0;
#ifdef TEXTURE_ATLAS
    float batch = vMaterialSettingsSlotXY_BatchFlags.p;
#ifdef TEXTURE_ALBEDO_GLOBAL
    bool sampled = true;
#else
    bool sampled = BatchDigit(batch, 8.0) > 0.5;
#endif
    if (sampled)
    {
        TextureSettings ts = getTextureSettings(vMaterialSettingsSlotXY_BatchFlags.st);
        vec2 uv = vTextureUV + fract(ts.uvAnimation * uTextureAnimationTime);
        float t = getTexel(uv, ts.textureMeta1, uAtlasMeta, ts.wrapping, uTextureAtlas).q;
        a = min(t + BatchDigit(batch, 64.0) + BatchDigit(batch, 16.0), 1.0);
    }
#endif
#ifdef VERTEX_COLOUR
    a *= vVertexAlbedo.q;
#endif
    if (a <= uAlphaTestThreshold)
        discard;
#endif
    gl_FragColor = uTint;
}
