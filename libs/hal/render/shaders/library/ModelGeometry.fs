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
void main()
{
    float batch = vMaterialSettingsSlotXY_BatchFlags.p;
    bool textured = BatchDigit(batch, 8.0) > 0.5;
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
    vec3 V = vWorldPosition - uCameraPosition;
    float specularPower = 1.0;
    float normalScale = 1.0;
    vec3 refraction = vec3(0.0);
    vec2 dx = vec2(0.0);
    vec2 dy = vec2(0.0);
#ifdef TEXTURE_ATLAS
    TextureSettings ts = getTextureSettings(vMaterialSettingsSlotXY_BatchFlags.st);
    specularPower = ts.specularPower;
    normalScale = ts.normalScale;
    refraction = ts.refraction;
    vec2 uv = vTextureUV + fract(ts.uvAnimation * uTextureAnimationTime);
    dx = atlasDerivativeX(uv);
    dy = atlasDerivativeY(uv);
#ifdef TEXTURE_ALBEDO_GLOBAL
    bool sampled = true;
#else
    bool sampled = textured;
#endif
    if (sampled)
    {
        albedo = getTexel(uv, ts.textureMeta1, uAtlasMeta, ts.wrapping, uTextureAtlas, dx, dy);
#if defined(HDR_SCALE) || defined(NORMAL_MAP)
        second = SwizzleAtlasData(atlasDataLayer(sampleAtlasLayer(uv, ts.textureMeta2, uAtlasMeta, ts.wrapping, uTextureAtlas, dx, dy)));
#endif
    }
#if !defined(TEXTURE_ALPHA_USAGE) && !defined(ALPHA_ENABLED)
    albedo.q = 1.0;
#endif
#ifdef HDR_SCALE
    albedo = HDRScale(albedo, second.s);
#endif
#endif
    float specularFactor = 1.0;
    float glow = 0.0;
    float envAmount = 0.0;
#ifdef TEXTURE_ALPHA_USAGE
    float d128 = BatchDigit(batch, 64.0);
    float d64 = BatchDigit(batch, 32.0);
    float d32 = BatchDigit(batch, 16.0);
#ifndef TEXTURE_ALBEDO_GLOBAL
    if (!textured)
    {
        d128 = 0.0;
        d32 = 0.0;
    }
#endif
    specularFactor = 1.0 + d128 * albedo.q * 4.0;
    glow = d64;
    envAmount = d32 * albedo.q;
    albedo.q = min(albedo.q + d128 + d32, 1.0);
#endif
#ifdef VERTEX_COLOUR
    vec4 c = albedo * vertexAlbedo;
#else
    vec4 c = albedo;
#endif
#ifdef DEBUG_GEOMETRY_INSTANCE_COLOUR
    MODEL_DEBUG_RETURN(vec4(uDebugInstanceColour.stp, c.q))
#endif
#if defined(TEXTURE_ALPHA_USAGE) && defined(ALPHA_ENABLED)
    if (c.q <= uAlphaTestThreshold)
        discard;
#endif
    float viewDepth = dot(V, ViewZAxis());
    vec2 screenUV = gl_FragCoord.st * uViewportLookupScale.st;
#ifdef STIPPLE_TRANSPARENCY_ENABLED
#if defined(STIPPLE_TRANSPARENCY_CUTOUT) && defined(VIEWPORTLOOKUPSCALE) && !defined(PUSH_TO_FARPLANE)
#ifdef ALPHA_ENABLED
    if (uAlphaTestThreshold > 0.01)
    {
        if (StippleCutoutVisible(viewDepth, screenUV, gl_FragCoord.st))
            discard;
    }
    else
    {
        c.q *= 1.0 - StippleCutoutAdjustedAlpha(viewDepth, screenUV);
    }
#else
    if (StippleCutoutVisible(viewDepth, screenUV, gl_FragCoord.st))
        discard;
#endif
#endif
#if defined(STIPPLE_TRANSPARENCY_CLIP_NEAR) || defined(STIPPLE_TRANSPARENCY_CLIP_FAR)
    if (StippleClipDiscarded(StippleClipAlpha(viewDepth), gl_FragCoord.st))
        discard;
#endif
#endif
#ifdef GOURAUD_SHADING
    gl_FragColor = c;
    return;
#endif
    vec3 n = normalize(vNormal);
#if defined(DEBUG_TANGENTS) || defined(DEBUG_BITANGENTS)
    vec3 tangent;
    vec3 bitangent;
    ModelTangentFrame(n, V, dx, dy, tangent, bitangent);
#endif
#if defined(NORMAL_MAP) && defined(TEXTURE_ATLAS)
    n = ApplyNormalMap(n, UnpackAtlasNormal(second, normalScale), V, dx, dy);
#endif
#if defined(VIEWPORTMAP) && defined(TEXTURE_ATLAS)
    c.stp = texture2D(uViewportMap, gl_FragCoord.st / uViewportMapTextureSize * ts.viewportMapUVScale + fract(ts.viewportMapUVAnimation * uTextureAnimationTime)).stp;
#endif
#if defined(DEBUG_TEXEL_DENSITY) && defined(TEXTURE_ATLAS)
    MODEL_DEBUG_RETURN(vec4(GetTexelDensityDebugColour(uv, ts.textureMeta1.pp, vWorldPosition), 1.0))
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
#ifdef SSAO
    ambient *= occlusion;
#endif
    vec3 l = V / max(length(V), 1e-6);
    vec3 diffuse = vec3(1.0);
    vec3 specular = vec3(0.0);
    float sigma = 1.0;
    int cascade = 0;
#ifdef SUNLIGHT_DIRECT_LIGHTING
    float NdotL = max(0.0, dot(n, uInvSunDirection));
    sigma = ModelSunShadow(vWorldPosition, n, NdotL, abs(viewDepth), screenUV, glow == 0.0, cascade);
    vec3 sunSpecular;
    diffuse = EvaluateSunlightQL5(n, l, uInvSunDirection, uSunColour, specularPower, sunSpecular) * sigma;
#ifdef SPECULAR_LIGHTING
    specular = sunSpecular * sigma;
#endif
#endif
    float fresnel = 0.8 + 0.2 * pow(1.0 - max(0.0, dot(-l, n)), 5.0);
#if defined(TEXTURE_ATLAS) && defined(TEXTURE_ALPHA_USAGE) && defined(GLOBAL_ENVIRONMENTMAPPING)
    if (envAmount > 0.0)
    {
        vec3 r = reflect(-l, n);
        vec3 e = textureCubeSRGB(uGlobalEnvironmentMap, vec3(-r.s, -r.t, r.p)).stp * occlusion;
#ifdef NORMALIZED_ENVIRONMENTMAPPING
        e *= irradiance * uGlobalEnvironmentMappingParams.q;
#endif
        c.stp = mix(c.stp, e, envAmount * fresnel);
    }
#endif
#ifdef POINT_LIGHTING
    vec3 pointDiffuse;
    vec3 pointSpecular;
    ModelPointLights(diffuse, specular, vec3(0.65), specularPower, 1.0, 5.0, l, vWorldPosition, n, abs(viewDepth), pointDiffuse, pointSpecular);
#ifdef DEBUG_POINTLIGHTS
    MODEL_DEBUG_RETURN(vec4(pointDiffuse, 1.0))
#endif
#ifdef DEBUG_POINTLIGHTS_SPECULAR
    MODEL_DEBUG_RETURN(vec4(pointSpecular, 1.0))
#endif
#elif !defined(DIFFUSE_LIGHTING)
    diffuse = vec3(0.0);
#endif
    vec4 o = vec4(0.0, 0.0, 0.0, c.q);
#ifdef AMBIENT_LIGHTING
    o.stp += ambient;
#endif
    o.stp += diffuse;
#ifdef SPECULAR_LIGHTING
    o.stp += specular * specularFactor;
#endif
#if defined(CAUSTICS) && defined(MODEL_SUNLIGHT_BLOCK)
    o.stp += uSunColour * CausticsTerm(vWorldPosition, n, sigma);
#endif
#ifdef ALBEDO_LIGHTING
    o.stp *= c.stp;
#endif
#ifdef TEXTURE_ALPHA_USAGE
    if (glow > 0.0)
    {
        o.q *= o.q;
        o.stp = mix(o.stp, c.stp, glow);
    }
#ifdef DEBUG_EMISSIVE_MAP
    MODEL_DEBUG_RETURN(vec4(vec3(glow), 1.0))
#endif
#elif defined(DEBUG_EMISSIVE_MAP)
    MODEL_DEBUG_RETURN(vec4(0.0, 0.0, 0.0, 1.0))
#endif
#ifdef REFRACTION
    if (refraction.s > 0.0 || refraction.p > 0.0)
    {
        vec3 shifted = vWorldPosition + vec3(n.s, n.p, 0.0) * refraction.p;
        vec4 p = uViewProjMatrix * vec4(shifted, 1.0);
        vec2 ruv = p.st / p.q * 0.5 + 0.5;
        if (RefractionDepthAt(ruv) < gl_FragCoord.p)
            ruv = screenUV;
        vec3 behind = texture2DLodCompat(uRefractionMap, ruv, max(0.0, uRefractionViewportLookupScale.s * (1.0 - specularPower))).stp;
        o.stp = mix(behind, o.stp, o.q);
    }
#endif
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
    MODEL_DEBUG_RETURN(c)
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
#ifdef DEBUG_FRESNEL
    MODEL_DEBUG_RETURN(vec4(vec3(fresnel), 1.0))
#endif
#ifdef DEBUG_SPECULAR_MAP
    MODEL_DEBUG_RETURN(vec4(vec3(max(0.0, (specularFactor - 0.5) / 4.0)), 1.0))
#endif
#if defined(DEBUG_SUNLIGHT_SHADOW_CASCADE) && defined(SUNLIGHT_SHADOWS) && !defined(DEFERRED_SHADOWS)
    MODEL_DEBUG_RETURN(ShadowCascadeDebugColour(cascade))
#endif
#if defined(DEBUG_QL7_EMISSIVE) || defined(DEBUG_QL7_ROUGHNESS) || defined(DEBUG_QL7_METALNESS)
    MODEL_DEBUG_RETURN(vec4(1.0, 0.0, 1.0, 1.0))
#endif
#ifdef FORCE_OPAQUE
    o.q = 1.0;
#endif
#ifdef PREMULTIPLY_ALPHA
    o.stp *= o.q;
#endif
    gl_FragColor = o;
}
