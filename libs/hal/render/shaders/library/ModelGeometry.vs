#include "Shared/ModelGeometryVertexUtils.inc"
void main()
{
    float label = 0.0;
    mat4 m = uModelMatrix;
#ifdef ANIMATION_VERTEX
    float bone;
    DecodeBoneLabel(aVertexPosition_BoneLabel.q, label, bone);
    m = uModelMatrix * ModelBoneMatrix(bone);
#endif
    vec4 w = m * vec4(aVertexPosition_BoneLabel.stp * uVertexScale, 1.0);
    vec4 clip = uViewProjMatrix * w;
    vWorldPosition = w.stp;
    mat3 N = Mat4ToMat3(m);
#ifdef ANIMATION_VERTEX
    if (abs(N[0][0]) + abs(N[1][1]) < 2e-16)
    {
        N[0][0] = 1.0;
        N[1][1] = 1.0;
    }
#endif
    vec3 n = normalize(N * aVertexNormal_BatchFlags.stp);
    vNormal = isNaN(n.s) ? vec3(0.0, 1.0, 0.0) : n;
#if defined(TEXTURE_ATLAS) && defined(NORMAL_MAP) && !defined(PER_FRAGMENT_TANGENTS)
    vec3 t = normalize(N * aVertexTangent.stp);
    vTangent = vec4(isNaN(t.s) ? vec3(1.0, 0.0, 0.0) : t, aVertexTangent.q);
#elif defined(NORMAL_MAP)
    vTangent = aVertexTangent;
#endif
#if defined(PUSH_TO_FARPLANE) && !defined(ANIMATION_VERTEX)
    clip.p = clip.q * 0.9999;
#endif
    float batch = aVertexNormal_BatchFlags.q;
    vec4 albedo;
#if defined(TEXTURE_ATLAS) && defined(TEXTURE_ALBEDO_GLOBAL)
    albedo = aVertexColour;
#elif defined(TEXTURE_ATLAS)
    albedo = vec4(step(0.5, fract(batch * 8.0)) > 0.5 ? aVertexColour.stp : aVertexColourUnwhitenedRGB_TilePositionLevel.stp, aVertexColour.q);
#else
    albedo = vec4(aVertexColourUnwhitenedRGB_TilePositionLevel.stp, aVertexColour.q);
#endif
    albedo.q += uFade;
#if defined(TINT) && !defined(PUSH_TO_FARPLANE)
    albedo.stp += uTint.q * (uTint.stp - albedo.stp);
#endif
#ifdef ANIMATION_VERTEX
    vec4 delta = uLabelDeltas[int(label)];
    albedo.q = clamp(albedo.q + delta.q, 0.0, 1.0);
#ifdef ANIMATION_COLOUR_RGB
    albedo.stp += delta.stp;
#endif
#ifdef ANIMATION_COLOUR_HSL
    vec4 hsl = convertRGBtoHSL(albedo);
    hsl.s = fract(hsl.s + delta.s);
    hsl.t = clamp(hsl.t + delta.t, 0.0, 1.0);
    hsl.p = clamp(hsl.p + delta.p, 0.0, 1.0);
    albedo = convertHSLtoRGB(hsl);
#endif
#endif
#if defined(GAMMA_CORRECT_INPUTS) && !defined(BAKED_SRGB_TO_LINEAR)
    albedo.stp = SRGBToLinear(albedo.stp);
#endif
#ifdef GOURAUD_SHADING
    albedo.stp *= uAmbientColour + uSunColour * dot(vNormal, uInvSunDirection);
#endif
#if defined(POINT_LIGHTING) && defined(POINT_LIGHTING_VERTEX_DATA)
    vTilePosition = vec3(floor(aVertexColourUnwhitenedRGB_TilePositionLevel.q * 255.0 + 0.1), aMaterialSettingsSlotXY_TilePositionXZ.pq);
#endif
    vMaterialSettingsSlotXY_BatchFlags = vec3(0.0, 0.0, batch + 1.0 / 512.0);
#ifdef TEXTURE_ATLAS
    vMaterialSettingsSlotXY_BatchFlags.st = aMaterialSettingsSlotXY_TilePositionXZ.st;
    vTextureUV = aTextureUV;
#endif
#ifdef DEBUG_VERTEX_BONE_COLOUR
#ifdef ANIMATION_VERTEX
    float bw = aVertexPosition_BoneLabel.q;
    albedo = vec4(fract(bw / 5.0), fract(bw / 14.0), fract(bw / 63.0), 1.0);
#else
    albedo = vec4(0.0);
#endif
#endif
#ifdef VERTEX_COLOUR
    vVertexAlbedo = albedo;
#endif
#if defined(LIGHT_SCATTERING) || defined(FOG_DISTANCE)
    vec3 v = (uModelMatrix * vec4(aVertexPosition_BoneLabel.stp, 1.0)).stp - uCameraPosition;
    float d = length(v);
    vec3 outScattering = vec3(1.0);
    vec3 inScattering = vec3(0.0);
#if defined(LIGHT_SCATTERING) && defined(SUNLIGHT_DIRECT_LIGHTING)
    ComputeInOutScattering(v, d, outScattering, inScattering);
#endif
#ifdef FOG_DISTANCE
    ApplyDistanceFog(d, inScattering, outScattering);
#endif
#if defined(FOG_DISTANCE) || defined(SUNLIGHT_DIRECT_LIGHTING)
    vOutScattering = outScattering;
    vInScattering = inScattering;
#endif
#endif
    gl_Position = clip;
}
