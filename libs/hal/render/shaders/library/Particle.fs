#if defined(LIT_PARTICLES) && defined(SUNLIGHT_DIRECT_LIGHTING) && defined(SUNLIGHT_SHADOWS)
#define PARTICLE_SUN_LIGHTING
#include "ParticleLighting.inc"
#endif
#include "ParticleCommon.inc"
#include "Shared/NormalMap.inc"
#if defined(FOG_DISTANCE) || (defined(SUNLIGHT_DIRECT_LIGHTING) && defined(LIGHT_SCATTERING))
#define PARTICLE_SCATTERING
#endif
void SampleParticle(vec2 uv, TextureSettings s, out vec4 colour, out vec3 n, out float ratio)
{
    vec4 t0 = getTexel(uv, s.textureMeta1, uAtlasMeta, s.wrapping, uTextureAtlas);
    vec4 albedo = vVertexAlbedo;
    n = vec3(0.0, 0.0, 1.0);
    ratio = 0.0;
#if defined(HDR_SCALE) || defined(NORMAL_MAP)
    vec4 t1 = SwizzleAtlasData(getTexel(uv, s.textureMeta2, uAtlasMeta, s.wrapping, uTextureAtlas));
#ifdef NORMAL_MAP
    n = normalize(UnpackAtlasNormal(t1, 1.0));
#endif
#ifdef HDR_SCALE
    ratio = t1.s;
#endif
#endif
#ifdef VIEWPORTMAP
    vec2 mapUV = gl_FragCoord.st / uViewportMapTextureSize * s.viewportMapUVScale + fract(s.viewportMapUVAnimation * uTextureAnimationTime);
    t0 = texture2D(uViewportMap, mapUV);
    albedo = vec4(1.0);
#endif
    colour = albedo * t0;
}
void main()
{
#ifdef CLIP_PLANE
    if (dot(vWorldPosition, uClipPlane) < 0.0)
        discard;
#endif
    TextureSettings s = getTextureSettings(vMaterialSettingsSlotXY);
    vec4 colour;
    vec3 n;
    float ratio;
    SampleParticle(vTextureUV.st, s, colour, n, ratio);
    if (vUVInterpolationAmount > 0.0)
    {
        vec4 colour2;
        vec3 n2;
        float ratio2;
        SampleParticle(vTextureUV.pq, s, colour2, n2, ratio2);
        colour = mix(colour, colour2, vUVInterpolationAmount);
        n = normalize(mix(n, n2, vUVInterpolationAmount));
        ratio = mix(ratio, ratio2, vUVInterpolationAmount);
    }
#ifdef HDR_SCALE
    colour = HDRScale(colour, ratio);
#endif
#ifdef SOFT_PARTICLES
    float fade = 1.0;
#if defined(VIEWPORTLOOKUPSCALE) && defined(REFRACTION)
    vec2 screen = gl_FragCoord.st * uViewportLookupScale.st;
    float d = texture2DLodCompat(uRefractionDepth, screen, 0.0).s;
    fade = clamp((uZBufferParams.s / (uZBufferParams.t * d + uZBufferParams.p) - vViewSpaceDepth) * uParticleInvSoftScale, 0.0, 1.0);
#endif
    colour.q *= 1.0 - vSoftFadeEnabled * (1.0 - fade);
#endif
    if (colour.q <= 0.001)
        discard;
#if defined(PARTICLE_SUN_LIGHTING) && defined(NORMAL_MAP)
    if (vAlphaOutput > 0.0)
    {
        vec3 wn = -(uInvViewMatrix * vec4(n, 0.0)).stp;
        vec3 light;
        if (ParticleFlagSet(vLightingFlags, PARTICLE_FLAG_LIGHTING_PER_PIXEL))
        {
            float shadow = 1.0;
#ifdef DEFERRED_SHADOWS
            shadow = texture2DLodCompat(uShadowBuffer, gl_FragCoord.st * uViewportLookupScale.st, 0.0).s;
#else
            int cascade;
            shadow = SunlightShadowAtten(vWorldPosition.stp, (uSunlightViewMatrix * vWorldPosition).stp, abs(vViewSpaceDepth), uSunlightShadowMap, uSunlightShadowTranslucencyMap, 1.0, cascade);
#endif
            light = clamp(dot(wn, uInvSunDirection), 0.0, 1.0) * mix(1.0, shadow, vLightingShadowStrength) * uSunColour;
        }
        else
        {
            light = ParticleBasisLight(vLightingData, wn);
        }
        colour.stp = mix(colour.stp, colour.stp * light, vLightingContribution);
    }
#endif
#ifdef PARTICLE_SCATTERING
    colour.stp = ApplyInOutScattering(colour.stp, vOutScattering, vInScattering * vAlphaOutput);
#endif
    colour.stp *= colour.q;
    colour.q *= vAlphaOutput;
    gl_FragColor = colour;
}
