#include "Shared/ModelGeometryFragmentUtils.inc"
#include "Shared/VolumetricScattering/ApplyVolumetrics.inc"
#if defined(STIPPLE_TRANSPARENCY_CUTOUT) && !defined(PUSH_TO_FARPLANE)
#include "Shared/StippleCutoutUtils.inc"
#endif
#include "Shared/StippleTransparencyUtils.inc"
#include "Shared/NormalMap.inc"
#ifdef CAUSTICS
#include "Shared/Caustics.inc"
#endif
#define QL7_PI 3.14159
void main()
{
#ifdef VERTEX_COLOUR
    vec4 vertexAlbedo = vVertexAlbedo;
#else
    vec4 vertexAlbedo = vec4(1.0);
#endif
#ifdef DEBUG_VERTEX_BONE_COLOUR
    MODEL_DEBUG_RETURN(vertexAlbedo)
#endif
#if defined(VERTEX_COLOUR) && defined(ALPHA_ENABLED)
    if (vertexAlbedo.q == 0.0)
        discard;
#endif
#if defined(CLIP_PLANE) && !defined(PUSH_TO_FARPLANE)
    if (dot(vec4(vWorldPosition, 1.0), uClipPlane) < 0.0)
        discard;
#endif
    vec4 albedo = vec4(1.0);
#ifdef COMPRESSED_NORMALS
    vec4 second = vec4(0.0, 0.5, 0.0, 0.5);
#else
    vec4 second = vec4(0.0, 0.5, 1.0, 0.5);
#endif
    vec4 third = vec4(0.0, 0.9, 0.0, 0.0);
    vec3 V = vWorldPosition - uCameraPosition;
    float normalScale = 1.0;
    float nonMetalSpecular = 0.04;
    float fresnelExponent = 5.0;
    vec3 emissiveColour = vec3(0.0);
    float emissiveSource = 0.0;
    float emissiveScale = 0.0;
    vec2 dx = vec2(0.0);
    vec2 dy = vec2(0.0);
#ifdef TEXTURE_ATLAS
    TextureSettings ts = getTextureSettings(vMaterialSettingsSlotXY_BatchFlags.st);
    normalScale = ts.normalScale;
    nonMetalSpecular = ts.nonMetalSpecular;
    fresnelExponent = ts.fresnelExponent;
    emissiveColour = ts.emissiveColour;
    emissiveSource = ts.emissiveSource;
    emissiveScale = ts.emissiveScale;
    vec2 uv = vTextureUV + fract(ts.uvAnimation * uTextureAnimationTime);
    dx = atlasDerivativeX(uv);
    dy = atlasDerivativeY(uv);
    albedo = getTexel(uv, ts.textureMeta1, uAtlasMeta, ts.wrapping, uTextureAtlas, dx, dy);
    second = atlasDataLayer(sampleAtlasLayer(uv, ts.textureMeta2, uAtlasMeta, ts.wrapping, uTextureAtlas, dx, dy));
    third = atlasDataLayer(sampleAtlasLayer(uv, ts.textureMeta3, uAtlasMeta, ts.wrapping, uTextureAtlas, dx, dy));
#ifdef ETC_CHANNEL_SWIZZLE
    second = second.qtps;
    third = third.sqpt;
#endif
#endif
    float emissiveMask = second.s;
#if defined(DEBUG_EMISSIVE_SCALE) && defined(TEXTURE_ATLAS)
    emissiveScale = uDebugEmissiveScale;
    emissiveMask = clamp(emissiveMask * uDebugEmissiveMaskMultiplier, 0.0, 1.0);
#endif
#ifdef VERTEX_COLOUR
    albedo *= vertexAlbedo;
#endif
#if defined(TEXTURE_ALPHA_USAGE) || defined(VERTEX_COLOUR)
#ifdef ALPHA_ENABLED
    if (albedo.q <= uAlphaTestThreshold)
        discard;
#endif
#endif
#ifdef DEBUG_GEOMETRY_INSTANCE_COLOUR
    MODEL_DEBUG_RETURN(vec4(uDebugInstanceColour.stp, albedo.q))
#endif
    float viewDepth = dot(V, ViewZAxis());
    vec2 screenUV = gl_FragCoord.st * uViewportLookupScale.st;
#ifdef STIPPLE_TRANSPARENCY_ENABLED
#if defined(STIPPLE_TRANSPARENCY_CUTOUT) && defined(VIEWPORTLOOKUPSCALE) && !defined(PUSH_TO_FARPLANE)
    if (StippleCutoutVisible(viewDepth, screenUV, gl_FragCoord.st))
        discard;
#endif
#if defined(STIPPLE_TRANSPARENCY_CLIP_NEAR) || defined(STIPPLE_TRANSPARENCY_CLIP_FAR)
    if (StippleClipDiscarded(StippleClipAlpha(viewDepth), gl_FragCoord.st))
        discard;
#endif
#endif
    float metalness = third.s;
    float roughness = third.t;
    float smoothness = 1.0 - roughness;
    vec3 P = mix(vec3(nonMetalSpecular), albedo.stp, metalness);
    vec3 base = albedo.stp * (1.0 - metalness);
    float q = pow(uGlobalEnvironmentMappingParams.t, smoothness);
    vec3 n = normalize(vNormal);
#if defined(DEBUG_TANGENTS) || defined(DEBUG_BITANGENTS)
    vec3 tangent;
    vec3 bitangent;
    ModelTangentFrame(n, V, dx, dy, tangent, bitangent);
#endif
#if defined(NORMAL_MAP) && defined(TEXTURE_ATLAS)
    n = ApplyNormalMap(n, UnpackAtlasNormal(second, normalScale), V, dx, dy);
#endif
    float occlusion = 1.0;
#if defined(SSAO) && !defined(REFRACTION)
    occlusion = texture2D(uSSAOMap, screenUV).s;
#endif
#ifdef MODEL_SUNLIGHT_BLOCK
    vec3 ambient = uAmbientColour;
#else
    vec3 ambient = vec3(0.0);
#endif
    vec3 irradiance = vec3(1.0);
#ifdef IRRADIANCE_LIGHTING
    irradiance = EvaluateSHLighting2ndOrder(n, uIrradianceSHCoefs);
    ambient *= irradiance;
#endif
    vec3 l = V / max(length(V), 1e-6);
    float NdotV = clamp(dot(n, -l), 0.0, 1.0);
    vec3 diffuse = vec3(1.0);
    vec3 specular = vec3(0.0);
    float sigma = 1.0;
    int cascade = 0;
#ifdef SUNLIGHT_DIRECT_LIGHTING
    float NdotL = max(0.0, dot(n, uInvSunDirection));
    sigma = ModelSunShadow(vWorldPosition, n, NdotL, abs(viewDepth), screenUV, true, cascade);
    diffuse = uSunColour * NdotL * sigma;
#ifdef SPECULAR_LIGHTING
    vec3 H = normalize(-l + uInvSunDirection);
    vec3 F = P + (1.0 - P) * pow(1.0 - clamp(dot(uInvSunDirection, H), 0.0, 1.0), fresnelExponent);
    float alpha = roughness * roughness;
    float NdotH = max(0.0, dot(n, H));
    float t = NdotH * NdotH * (alpha * alpha - 1.0) + 1.0;
    float D = alpha * alpha / (QL7_PI * (t * t + 0.0001));
    float k = 1.0 / sqrt(QL7_PI / 4.0 * q + QL7_PI / 2.0);
    float Vis = 1.0 / ((NdotL * (1.0 - k) + k) * (NdotV * (1.0 - k) + k) + 0.0001);
    specular = F * D * Vis * uSunColour * NdotL * sigma;
#endif
#endif
    vec3 roughFresnel = P + (max(P, vec3(smoothness)) - P) * pow(1.0 - NdotV, fresnelExponent);
    vec3 envSpecular = vec3(0.0);
#if defined(TEXTURE_ATLAS) && defined(GLOBAL_ENVIRONMENTMAPPING)
    vec3 r = reflect(l, n);
    envSpecular = textureCubeLodSRGB(uGlobalEnvironmentMap, vec3(-r.s, -r.t, r.p), max(0.0, uGlobalEnvironmentMappingParams.s * (1.0 - smoothness))).stp * roughFresnel;
#ifdef NORMALIZED_ENVIRONMENTMAPPING
    envSpecular *= irradiance * uGlobalEnvironmentMappingParams.q;
#endif
#ifdef SPECULAR_HORIZON_OCCLUSION
    float horizon = clamp(1.0 + uGlobalEnvironmentMappingParams.p * dot(reflect(l, n), n), 0.0, 1.0);
    envSpecular *= horizon * horizon;
#endif
#endif
#ifdef POINT_LIGHTING
    vec3 pointDiffuse;
    vec3 pointSpecular;
    ModelPointLights(diffuse, specular, P, q, roughness, fresnelExponent, l, vWorldPosition, n, abs(viewDepth), pointDiffuse, pointSpecular);
#elif !defined(DIFFUSE_LIGHTING)
    diffuse = vec3(0.0);
#endif
#ifdef AMBIENT_LIGHTING
#if defined(SSAO) && !defined(REFRACTION)
    diffuse += ambient * occlusion;
    specular += envSpecular * occlusion;
#else
    diffuse += ambient;
    specular += envSpecular;
#endif
#endif
#ifdef ALBEDO_LIGHTING
    diffuse *= base;
#endif
#if defined(CAUSTICS) && defined(MODEL_SUNLIGHT_BLOCK)
    diffuse += uSunColour * CausticsTerm(vWorldPosition, n, sigma);
#endif
    vec4 o = vec4(diffuse + specular, albedo.q);
#ifdef REFRACTION
    if (o.q < 0.99)
    {
        vec3 shifted = vWorldPosition + vec3(n.s, n.p, 0.0) * uRefractionParams.p;
        vec4 p = uViewProjMatrix * vec4(shifted, 1.0);
        vec2 ruv = p.st / p.q * 0.5 + 0.5;
        if (RefractionDepthAt(ruv) < gl_FragCoord.p)
            ruv = screenUV;
        vec3 behind = texture2DLodCompat(uRefractionMap, ruv, max(0.0, uRefractionViewportLookupScale.s * roughness)).stp;
        o.stp = mix(behind, o.stp, o.q);
        o.stp = mix(o.stp, envSpecular, roughFresnel);
    }
#endif
    vec3 E = mix(base, emissiveColour, emissiveSource);
    E += E * emissiveScale;
    o.stp = mix(o.stp, E, emissiveMask);
#if defined(LIGHT_SCATTERING) || defined(FOG_DISTANCE)
    o.stp = ApplyInOutScattering(o.stp, vOutScattering, vInScattering);
#endif
#ifdef VOLUMETRIC_SCATTERING_SUPPORTED
    o.stp = ApplyVolumetrics(o.stp, GroundFogVolumetrics(vWorldPosition, uCameraPosition, sigma));
#endif
#if defined(TINT) && defined(PUSH_TO_FARPLANE)
    o.stp += uTint.stp;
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
#if defined(DEBUG_SUNLIGHT_SHADOW_CASCADE) && defined(SUNLIGHT_SHADOWS) && !defined(DEFERRED_SHADOWS)
    MODEL_DEBUG_RETURN(ShadowCascadeDebugColour(cascade))
#endif
#ifdef DEBUG_QL7_EMISSIVE
    MODEL_DEBUG_RETURN(vec4(vec3(emissiveMask), 1.0))
#endif
#ifdef DEBUG_QL7_METALNESS
    MODEL_DEBUG_RETURN(vec4(vec3(metalness), 1.0))
#endif
#ifdef DEBUG_QL7_ROUGHNESS
    MODEL_DEBUG_RETURN(vec4(vec3(roughness), 1.0))
#endif
#ifdef FORCE_OPAQUE
    o.q = 1.0;
#endif
#ifdef PREMULTIPLY_ALPHA
    o.stp *= o.q;
#endif
    gl_FragColor = o;
}
