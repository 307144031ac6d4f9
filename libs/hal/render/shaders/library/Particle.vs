#if defined(LIT_PARTICLES) && defined(SUNLIGHT_DIRECT_LIGHTING) && defined(SUNLIGHT_SHADOWS)
#define PARTICLE_SUN_LIGHTING
#include "ParticleLighting.inc"
#endif
#include "ParticleCommon.inc"
void main()
{
    float flags = aParticleUVAnimationData.p;
    bool additive = ParticleFlagSet(flags, PARTICLE_FLAG_ADDITIVE_RENDER_MODE_BIT);
    vec4 p;
    vec4 c;
    bool heading = ParticleFlagSet(flags, PARTICLE_FLAG_HEADING_ALIGNED_BIT);
    PlaceParticle(aParticleOrigin_CreationTime.stp, aParticleOffset, aParticleVelocity, aMaterialSettingsSlotXY_Rotation.pq, heading, p, c);
    if (!heading)
        p = uInvViewMatrix * c;
    vWorldPosition = p;
#if defined(LIGHT_SCATTERING) || defined(FOG_DISTANCE)
    vec3 v = p.stp - uCameraPosition;
    float d = length(v);
    vec3 outScattering = vec3(1.0);
    vec3 inScattering = vec3(0.0);
#ifdef LIGHT_SCATTERING
    ComputeInOutScattering(v, d, outScattering, inScattering);
#endif
#ifdef FOG_DISTANCE
    ApplyDistanceFog(d, inScattering, outScattering);
#endif
    vOutScattering = outScattering;
    vInScattering = inScattering;
#endif
    ParticleFrameUVs(aParticleOffset, aParticleUVAnimationData, uTextureAnimationTime - aParticleOrigin_CreationTime.q, ParticleFlagSet(flags, PARTICLE_FLAG_FRAME_BLEND_BIT), vTextureUV, vUVInterpolationAmount);
    vec4 albedo = aVertexColour;
#ifdef GAMMA_CORRECT_INPUTS
    albedo.stp = SRGBToLinear(albedo.stp);
#endif
    vVertexAlbedo = albedo;
    vMaterialSettingsSlotXY = aMaterialSettingsSlotXY_Rotation.st;
    vAlphaOutput = additive ? 0.0 : 1.0;
#if defined(SOFT_PARTICLES) || defined(LIT_PARTICLES)
    vViewSpaceDepth = c.p;
#endif
#ifdef SOFT_PARTICLES
    vSoftFadeEnabled = ParticleFlagSet(flags, PARTICLE_FLAG_NO_SOFT_FADE) ? 0.0 : 1.0;
#endif
#ifdef PARTICLE_SUN_LIGHTING
    vLightingData = mat3(0.0);
    vLightingFlags = 0.0;
    vLightingContribution = 0.0;
    vLightingShadowStrength = 0.0;
    if (!additive)
    {
        float lighting = floor(aParticleUVAnimationData.q + 0.5);
        vLightingFlags = flags;
        vLightingContribution = mod(lighting, 16.0) / 16.0;
        vLightingShadowStrength = floor(lighting / 16.0) / 16.0;
        if (flags != 0.0 && !ParticleFlagSet(flags, PARTICLE_FLAG_LIGHTING_PER_PIXEL))
        {
            vec4 at = ParticleFlagSet(flags, PARTICLE_FLAG_LIGHTING_PER_VERTEX) ? p : vec4(aParticleOrigin_CreationTime.stp, 1.0);
            float shadow = 1.0;
#ifndef DEFERRED_SHADOWS
            int cascade;
            vec3 sunView = (uSunlightViewMatrix * at).stp;
            shadow = SunlightShadowAtten(at.stp, sunView, abs((uViewMatrix * at).p), uSunlightShadowMap, uSunlightShadowTranslucencyMap, 1.0, cascade);
#endif
            vLightingData = ParticleBasisLighting(uSunColour * mix(1.0, shadow, vLightingShadowStrength), uInvSunDirection);
        }
    }
#endif
    gl_Position = uProjectionMatrix * c;
}
