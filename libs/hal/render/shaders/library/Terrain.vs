#ifdef FOG_DISTANCE
#include "Shared/DistanceFog/Uniforms.inc"
#include "Shared/DistanceFog/Functions.inc"
#endif
void main()
{
    vec4 w = uModelMatrix * vec4(aVertexPosition, 1.0);
    gl_Position = uViewProjMatrix * w;
    vWorldPos_ViewSpaceDepth = vec4(w.stp, 0.0);
    vec4 albedo = aVertexColour;
#if defined(GAMMA_CORRECT_INPUTS) && !defined(TEXTURE_ATLAS)
    albedo.stp = SRGBToLinear(albedo.stp);
#endif
    albedo.q += uFade;
    vVertexAlbedo = albedo;
    vec3 n = normalize(Mat4ToMat3(uModelMatrix) * aVertexNormal_FogProportion.stp);
#if defined(SUNLIGHT_DIRECT_LIGHTING) || defined(NORMAL_MAP) || defined(DEBUG_NORMALS) || defined(DEBUG_TANGENTS) || defined(DEBUG_BITANGENTS)
    vWorldNormal = n;
#endif
#if defined(IRRADIANCE_LIGHTING) && !defined(NORMAL_MAP)
    vAmbientColour = uAmbientColour * EvaluateSHLighting2ndOrder(n, uIrradianceSHCoefs);
#endif
#ifdef TEXTURE_ATLAS
    vec4 slots = aMaterialSettingsSlotXY_MaterialSettingsSlotXY2;
    vMaterialSettingsSlots1D = vec3(slots.s + slots.t * MATERIAL_SETTINGS_SLOTS_DIMENSION_COUNT_X, slots.p + slots.q * MATERIAL_SETTINGS_SLOTS_DIMENSION_COUNT_X, aMaterialSettingsSlotXY3.s + aMaterialSettingsSlotXY3.t * MATERIAL_SETTINGS_SLOTS_DIMENSION_COUNT_X);
    vTextureScale = aTextureScale;
    vTextureWeight = aTextureWeight;
#endif
    vMaterialProperties = aMaterialProperties + 0.25;
#ifdef SUNLIGHT_SHADOWS
    vWorldPos_ViewSpaceDepth.q = abs(dot(w.stp - uCameraPosition, vec3(uViewMatrix[0].p, uViewMatrix[1].p, uViewMatrix[2].p)));
#endif
#if defined(LIGHT_SCATTERING) || defined(FOG_DISTANCE)
    vec3 v = w.stp - uCameraPosition;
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
}
