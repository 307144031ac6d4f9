#ifdef FOG_DISTANCE
#include "Shared/DistanceFog/Uniforms.inc"
#include "Shared/DistanceFog/Functions.inc"
#endif
attribute vec4 aWaterPosition_Depth;
attribute vec4 aVertexColour;
attribute vec2 aWaterFlow;
uniform highp vec4 uWaterTickFadeFoamScaleFoamDepth;
#ifdef WATER_WAVES
#define WATER_WAVE_SECOND_LENGTH 0.8
#define WATER_WAVE_SECOND_SPEED 1.3
vec3 WaterWave(vec2 p, float depth, out float height)
{
    vec4 P = uWaterWaveHeight_WaveLengthInv_GridRes_EdgeFadeSize;
    float tick = uWaterTickFadeFoamScaleFoamDepth.s;
    float a = 0.5 * P.s * (P.q > 0.0 ? clamp(depth / P.q, 0.0, 1.0) : 1.0);
    vec2 k = p * P.t;
    float u = k.s + tick;
    float v = k.t * WATER_WAVE_SECOND_LENGTH + tick * WATER_WAVE_SECOND_SPEED;
    height = a * (sin(u) + sin(v));
    vec2 slope = a * P.t * vec2(cos(u), WATER_WAVE_SECOND_LENGTH * cos(v));
    return normalize(vec3(-slope.s, 1.0, -slope.t));
}
#endif
void main()
{
    vec4 w = uModelMatrix * vec4(aWaterPosition_Depth.stp, 1.0);
    vec3 waveNormal = vec3(0.0, 1.0, 0.0);
#if defined(CLIP_PLANE_CLAMP) && defined(CLIP_PLANE)
    vPosition = w.stp;
    w.t = -uClipPlane.q;
    gl_Position = uViewProjMatrix * w;
    return;
#else
#ifdef WATER_WAVES
    float waveHeight;
    waveNormal = WaterWave(w.sp, aWaterPosition_Depth.q, waveHeight);
    w.t += waveHeight;
#endif
    vPosition = w.stp;
    gl_Position = uViewProjMatrix * w;
#endif
#if defined(CAUSTICS_COMPUTE) || defined(CAUSTICS_STENCIL)
    if (abs(w.t - uCausticsPlaneHeight) > 256.0)
    {
        gl_Position.q = -1.0;
        return;
    }
#endif
    float depth = aWaterPosition_Depth.q;
    vFlow_Depth.p = depth;
    vColour = aVertexColour;
    vVertexAlbedo = aVertexColour;
    vNormal_ViewSpaceDepth = vec4(waveNormal, 0.0);
#ifdef SUNLIGHT_SHADOWS
    vec3 viewZ = vec3(uViewMatrix[0].p, uViewMatrix[1].p, uViewMatrix[2].p);
    vNormal_ViewSpaceDepth.q = abs(dot(w.stp - uCameraPosition, viewZ));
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
    float fade = uWaterTickFadeFoamScaleFoamDepth.t;
    float f = 1.0 - clamp((uFogParams.t - d) * uFogParams.s, 0.0, 1.0);
    f = f * (1.0 + fade) - fade;
    inScattering = mix(inScattering, uFogColour.stp, f);
    outScattering *= 1.0 - f;
    vColour.q = f;
#else
    vColour.q = 0.0;
#endif
#if defined(FOG_DISTANCE) || defined(SUNLIGHT_DIRECT_LIGHTING)
    vOutScattering = outScattering;
    vInScattering = inScattering;
#endif
#endif
    vFlow_Depth.st = aWaterFlow / 4095.0;
    vVertexUV = vec4(0.0);
#if defined(WATER_NORMAL_MAPS) || defined(WATER_FOAM_MAP)
    vVertexUV = vec4(w.sp * uWaterFlowMeta.s, w.sp * uWaterFlowMeta.t);
#endif
}
