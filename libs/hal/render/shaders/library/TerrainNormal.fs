#define MODEL_NO_VERTEX_TANGENT
#include "Shared/ModelGeometryFragmentUtils.inc"
#include "Shared/StippleTransparencyUtils.inc"
#include "Shared/NormalMap.inc"
#if defined(TEXTURE_ATLAS) && defined(NORMAL_MAP)
#include "Shared/TerrainTexture.inc"
#endif
void main()
{
    vec3 n = normalize(vNormal);
#if defined(TEXTURE_ATLAS) && defined(NORMAL_MAP)
    vec3 normalSum = vec3(0.0);
    for (int i = 0; i < 3; ++i)
    {
        TextureSettings s;
        vec4 texel;
        vec4 second;
        TerrainSample(vMaterialSettingsSlots1D[i], vTextureScale[i], vWorldPosition, s, texel, second);
        normalSum += UnpackAtlasNormal(second, s.normalScale) * vTextureWeight[i];
    }
    vec3 T;
    vec3 B;
    TerrainTangentFrame(n, T, B);
    vec3 tn = normalize(normalSum);
    n = normalize(T * tn.s + B * tn.t + n * tn.p);
    n = normalize(Mat4ToMat3(uViewMatrix) * n);
#endif
#ifdef STIPPLE_TRANSPARENCY_ENABLED
#ifdef STIPPLE_TRANSPARENCY_CLIP_FAR
    if (StippleClipDiscarded(StippleClipAlpha(dot(vWorldPosition - uCameraPosition, ViewZAxis())), gl_FragCoord.st))
        discard;
#endif
#endif
    gl_FragColor = vec4(n * 0.5 + 0.5, 1.0);
}
