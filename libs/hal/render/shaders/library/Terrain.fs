#define MODEL_NO_VERTEX_TANGENT
#include "Shared/ModelGeometryFragmentUtils.inc"
#include "Shared/StippleTransparencyUtils.inc"
#include "Shared/NormalMap.inc"
#ifdef CAUSTICS
#include "Shared/Caustics.inc"
#endif
#ifdef TEXTURE_ATLAS
#include "Shared/TerrainTexture.inc"
#endif
void main()
{
    vec3 world = vWorldPos_ViewSpaceDepth.stp;
#ifdef CLIP_PLANE
    if (dot(vec4(world, 1.0), uClipPlane) < 0.0)
        discard;
#ifdef CLIP_PLANE_CLAMP
#ifndef OGLES2_BACKEND
    gl_FragDepth = 0.0;
#endif
    gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
    return;
#endif
#endif
    float flags = vMaterialProperties.q;
    float emissive = step(0.5, fract(floor(flags) * 0.5));
    vec4 albedo = vVertexAlbedo;
    float specularBoost = 0.0;
    float specularPower = 1.0;
#if defined(SUNLIGHT_DIRECT_LIGHTING) || defined(NORMAL_MAP) || defined(DEBUG_NORMALS) || defined(DEBUG_TANGENTS) || defined(DEBUG_BITANGENTS)
    vec3 n = normalize(vWorldNormal);
#else
    vec3 n = vec3(0.0, 1.0, 0.0);
#endif
#if defined(DEBUG_TANGENTS) || defined(DEBUG_BITANGENTS)
    vec3 tangent;
    vec3 bitangent;
    TerrainTangentFrame(n, tangent, bitangent);
#endif
#ifdef TEXTURE_ATLAS
    vec3 weights = vTextureWeight.stp;
    vec4 sum = vec4(0.0);
    vec3 normalSum = vec3(0.0);
    float hdr = 0.0;
    float viewportShare = 0.0;
    for (int i = 0; i < 3; ++i)
    {
        float weight = weights[i];
        TextureSettings s;
        vec4 texel;
        vec4 second;
        TerrainSample(vMaterialSettingsSlots1D[i], vTextureScale[i], world, s, texel, second);
        vec4 tint = TerrainTint(vVertexAlbedo, vMaterialProperties[i]);
#ifdef VIEWPORTMAP
        if (s.viewportMapUVScale.s > 0.001)
        {
            texel = texture2D(uViewportMap, gl_FragCoord.st / uViewportMapTextureSize * s.viewportMapUVScale + fract(s.viewportMapUVAnimation * uTextureAnimationTime));
            viewportShare += weight;
        }
#endif
#ifdef TEXTURE_FORCED_FLAG
        texel = mix(tint, sqrt(texel), TerrainGrey(vMaterialProperties[i]));
#endif
        sum += texel * tint * weight;
        float flagBit = mod(floor(floor(flags) / exp2(float(i + 1))), 2.0);
        specularBoost += texel.q * weight * flagBit;
        specularPower = max(specularPower, s.specularPower);
        normalSum += UnpackAtlasNormal(second, s.normalScale) * weight;
        hdr += second.s * weight;
    }
    albedo = vec4(sum.stp, 1.0);
#ifdef HDR_SCALE
    albedo = HDRScale(albedo, hdr);
#endif
#ifdef NORMAL_MAP
    vec3 T;
    vec3 B;
    TerrainTangentFrame(n, T, B);
    vec3 tn = normalize(normalSum);
    n = normalize(T * tn.s + B * tn.t + n * tn.p);
#endif
    emissive = mix(emissive, 1.0, clamp(viewportShare, 0.0, 1.0));
#endif
#ifdef DEBUG_TERRAIN_SPECULAR_MAX
    if (uDebugTerrainSpecular.s >= 0.0)
        specularPower = max(specularPower, uDebugTerrainSpecular.s);
    if (uDebugTerrainSpecular.t >= 0.0)
        specularPower = uDebugTerrainSpecular.t;
#endif
    vec3 V = world - uCameraPosition;
    float viewDepth = dot(V, ViewZAxis());
#ifdef STIPPLE_TRANSPARENCY_ENABLED
#ifdef STIPPLE_TRANSPARENCY_CLIP_FAR
    if (StippleClipDiscarded(StippleClipAlpha(viewDepth) * albedo.q, gl_FragCoord.st))
        discard;
#endif
#endif
    float specularFactor = 1.0 + specularBoost * 4.0;
    vec2 screenUV = gl_FragCoord.st * uViewportLookupScale.st;
#ifdef MODEL_SUNLIGHT_BLOCK
    vec3 ambient = uAmbientColour;
#else
    vec3 ambient = vec3(0.0);
#endif
#ifdef IRRADIANCE_LIGHTING
#ifdef NORMAL_MAP
    ambient = uAmbientColour * EvaluateSHLighting2ndOrder(n, uIrradianceSHCoefs);
#else
    ambient = vAmbientColour;
#endif
#endif
#ifdef SSAO
    ambient *= texture2D(uSSAOMap, screenUV).s;
#endif
    vec3 l = V / max(length(V), 1e-6);
    vec3 diffuse = vec3(1.0);
    vec3 specular = vec3(0.0);
    float sigma = 1.0;
    int cascade = 0;
#ifdef SUNLIGHT_DIRECT_LIGHTING
    float NdotL = max(0.0, dot(n, uInvSunDirection));
#ifdef SUNLIGHT_SHADOWS
    sigma = ModelSunShadow(world, n, NdotL, vWorldPos_ViewSpaceDepth.q, screenUV, true, cascade);
#endif
    vec3 sunSpecular;
    diffuse = EvaluateSunlightQL5(n, l, uInvSunDirection, uSunColour, specularPower, sunSpecular) * sigma;
#ifdef SPECULAR_LIGHTING
    specular = sunSpecular * sigma;
#endif
#endif
#ifdef POINT_LIGHTING
    vec3 pointDiffuse;
    vec3 pointSpecular;
    ModelPointLights(diffuse, specular, vec3(0.65), specularPower, 1.0, 5.0, l, world, n, abs(viewDepth), pointDiffuse, pointSpecular);
#elif !defined(DIFFUSE_LIGHTING)
    diffuse = vec3(0.0);
#endif
    vec4 o = vec4(0.0, 0.0, 0.0, albedo.q);
#ifdef AMBIENT_LIGHTING
    o.stp += ambient;
#endif
    o.stp += diffuse;
#ifdef SPECULAR_LIGHTING
    o.stp += specular * specularFactor;
#endif
#if defined(CAUSTICS) && defined(MODEL_SUNLIGHT_BLOCK)
    o.stp += uSunColour * CausticsTerm(world, n, sigma);
#endif
#ifdef ALBEDO_LIGHTING
    o.stp *= albedo.stp;
#endif
#ifdef TEXTURE_ATLAS
    o.stp = mix(o.stp, albedo.stp, emissive);
#endif
#if defined(FOG_DISTANCE) || (defined(SUNLIGHT_DIRECT_LIGHTING) && defined(LIGHT_SCATTERING))
    vec3 fogged = ApplyInOutScattering(o.stp, vOutScattering, vInScattering);
#ifdef TEXTURE_ATLAS
    o.stp = mix(fogged, o.stp, emissive);
#else
    o.stp = fogged;
#endif
#endif
#ifdef DEBUG_ALBEDO
    MODEL_DEBUG_RETURN(albedo)
#endif
#ifdef DEBUG_NORMALS
    MODEL_DEBUG_RETURN(vec4(n * 0.5 + 0.5, 1.0))
#endif
#ifdef DEBUG_TANGENTS
    MODEL_DEBUG_RETURN(vec4(tangent * 0.5 + 0.5, 1.0))
#endif
#ifdef DEBUG_BITANGENTS
    MODEL_DEBUG_RETURN(vec4(bitangent * 0.5 + 0.5, 1.0))
#endif
#ifdef DEBUG_EMISSIVE_MAP
#if defined(TEXTURE_ATLAS) && defined(SUNLIGHT_SHADOWS)
    MODEL_DEBUG_RETURN(vec4(vec3(emissive), 1.0))
#else
    MODEL_DEBUG_RETURN(vec4(0.0, 0.0, 0.0, 1.0))
#endif
#endif
#if defined(DEBUG_SUNLIGHT_SHADOW_CASCADE) && defined(SUNLIGHT_SHADOWS) && !defined(DEFERRED_SHADOWS)
    o *= ShadowCascadeDebugColour(cascade);
#endif
    gl_FragColor = o;
}
