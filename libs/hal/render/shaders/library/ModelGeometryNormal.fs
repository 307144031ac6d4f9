#include "Shared/ModelGeometryFragmentUtils.inc"
#if defined(STIPPLE_TRANSPARENCY_CUTOUT)
#include "Shared/StippleCutoutUtils.inc"
#endif
#include "Shared/StippleTransparencyUtils.inc"
#include "Shared/NormalMap.inc"
void main()
{
    float batch = vMaterialSettingsSlotXY_BatchFlags.p;
    vec3 V = vWorldPosition - uCameraPosition;
    float a = 1.0;
    vec4 second = vec4(0.0, 0.5, 1.0, 0.5);
    float normalScale = 1.0;
    vec2 dx = vec2(0.0);
    vec2 dy = vec2(0.0);
#if defined(TEXTURE_ATLAS) && (defined(NORMAL_MAP) || defined(ALPHA_ENABLED))
#define MODEL_NORMAL_READS_ATLAS
    TextureSettings ts = getTextureSettings(vMaterialSettingsSlotXY_BatchFlags.st);
    normalScale = ts.normalScale;
    vec2 uv = vTextureUV + fract(ts.uvAnimation * uTextureAnimationTime);
    dx = atlasDerivativeX(uv);
    dy = atlasDerivativeY(uv);
#ifdef TEXTURE_ALBEDO_GLOBAL
    bool sampled = true;
#else
    bool sampled = BatchDigit(batch, 8.0) > 0.5;
#endif
    if (sampled)
    {
        a = getTexel(uv, ts.textureMeta1, uAtlasMeta, ts.wrapping, uTextureAtlas, dx, dy).q;
#ifndef MODEL_NORMAL_QL7
        a = min(a + BatchDigit(batch, 64.0) + BatchDigit(batch, 16.0), 1.0);
#endif
#ifdef NORMAL_MAP
        second = SwizzleAtlasData(atlasDataLayer(sampleAtlasLayer(uv, ts.textureMeta2, uAtlasMeta, ts.wrapping, uTextureAtlas, dx, dy)));
#endif
    }
#endif
#ifdef MODEL_NORMAL_QL7
#ifdef MODEL_NORMAL_READS_ATLAS
    if (a <= uAlphaTestThreshold)
        discard;
#endif
#else
#if defined(VERTEX_COLOUR) && defined(ALPHA_ENABLED)
    a *= vVertexAlbedo.q;
#endif
#ifdef ALPHA_ENABLED
    if (a <= uAlphaTestThreshold)
        discard;
#endif
#endif
    float viewDepth = dot(V, ViewZAxis());
#ifdef STIPPLE_TRANSPARENCY_ENABLED
#if defined(STIPPLE_TRANSPARENCY_CUTOUT) && defined(VIEWPORTLOOKUPSCALE)
    if (StippleCutoutVisible(viewDepth, gl_FragCoord.st * uViewportLookupScale.st, gl_FragCoord.st))
        discard;
#endif
#if defined(STIPPLE_TRANSPARENCY_CLIP_NEAR) || defined(STIPPLE_TRANSPARENCY_CLIP_FAR)
    if (StippleClipDiscarded(StippleClipAlpha(viewDepth), gl_FragCoord.st))
        discard;
#endif
#endif
    vec3 n = normalize(vNormal);
#if defined(NORMAL_MAP)
#ifdef MODEL_NORMAL_READS_ATLAS
    n = ApplyNormalMap(n, UnpackAtlasNormal(second, normalScale), V, dx, dy);
#endif
    n = normalize(Mat4ToMat3(uViewMatrix) * n);
#endif
    gl_FragColor = vec4(n * 0.5 + 0.5, 1.0);
}
