#include "Shared/NoiseUtils.inc"
#ifdef SPECULAR_LIGHTING
#include "lighting/brdf/BRDF.inc"
#endif
#include "Shared/NormalMap.inc"
#ifdef REFRACTION
#include "Shared/Refraction/Refraction.inc"
#endif
#if defined(CLIP_PLANE_CLAMP) || defined(FOG_DISTANCE)
#include "Shared/DistanceFog/Uniforms.inc"
#endif
#ifdef CLIP_PLANE_CLAMP
#include "Shared/ClipPlaneUniforms.inc"
#endif
uniform vec4 uWaterFeatureFlags;
uniform highp vec4 uWaterTickFadeFoamScaleFoamDepth;
#if defined(DEBUG_ALBEDO) || defined(DEBUG_NORMALS) || defined(DEBUG_SUNLIGHT_SHADOW_CASCADE)
uniform float uDebugReturn;
#endif
vec3 WaterNormal(sampler2D map, vec2 uv)
{
    return UnpackAtlasNormal(SwizzleAtlasData(texture2D(map, uv)), 1.0);
}
void main()
{
#ifdef CLIP_PLANE_CLAMP
    if (abs(vPosition.t + uClipPlane.q) < 200.0)
    {
        gl_FragDepth = 1.0;
        gl_FragColor = vec4(uFogColour.stp, 1.0);
        return;
    }
    discard;
#elif defined(CAUSTICS_STENCIL)
    uint c = texture(uCausticsMap, gl_FragCoord.st / uCausticsMapSize).s;
    gl_FragColor = vec4(float(c) * uCausticsScale / 10000.0, 0.0, 0.0, 1.0);
#else
    float depth = vFlow_Depth.p;
    vec4 o = vec4(0.0, 0.0, 0.0, clamp(depth * 0.004, 0.0, 1.0));
    vec3 V = vPosition - uCameraPosition;
    float dist = length(V);
    vec3 s = V / max(dist, 1e-6);
#ifdef WATER_WAVES
    vec3 h = normalize(vNormal_ViewSpaceDepth.stp);
#else
    vec3 h = vec3(0.0, 1.0, 0.0);
#endif
    float tau = clamp(GradientNoise(vPosition.sp / 512.0) * 0.125, 0.0, 1.0);
    vec2 flow = vFlow_Depth.st;
    float phi = length(flow);
    float tick = uWaterTickFadeFoamScaleFoamDepth.s;
    vec2 firstUV = vVertexUV.st;
#ifdef WATER_NORMAL_MAPS
    float phase = tick * 0.5 + tau;
    float g1 = fract(phase);
    float g2 = fract(phase + 0.5);
    vec2 flowUV1 = vVertexUV.st - flow * 0.25 * g1;
    vec2 flowUV2 = vVertexUV.pq - flow * 0.25 * g2;
    float blend = 2.0 * abs(g1 - 0.5);
    vec2 stillUV1 = vVertexUV.st * 0.1 + vec2(0.02, -0.026) * tick;
    vec2 stillUV2 = vVertexUV.pq * 0.1 + vec2(-0.02, 0.016) * tick;
    vec3 na = WaterNormal(uWaterTextureFlow1, stillUV1);
    vec3 nb = WaterNormal(uWaterTextureFlow2, stillUV2);
    vec3 nc = WaterNormal(uWaterTextureFlow1, flowUV1);
    vec3 nd = WaterNormal(uWaterTextureFlow2, flowUV2);
    h = normalize(mix(mix(na, nb, 0.5), mix(nc, nd, blend), clamp(0.5 + phi, 0.0, 1.0))).spt;
    firstUV = flowUV1;
#endif
    vec2 F = h.sp * min(depth, 32.0);
#ifdef CAUSTICS_COMPUTE
    vec2 ray = (gl_FragCoord.st + h.sp * depth * uCausticsRefractionScale * o.q * 2.0) / uCausticsComputeResolution * uCausticsMapSize;
    float e = smoothstep(uCausticsFade.p, uCausticsFade.q, depth) * min(uCausticsFade.s / depth * uCausticsFade.t, 7.0 * uCausticsFade.t) * 10000.0;
    if (e >= 1.0)
        imageAtomicAdd(uCausticsIntegerMap, ivec2(ray), uint(e));
    discard;
#endif
    float l = clamp(0.28 + 0.72 * pow(1.0 - max(0.0, dot(h, -s)), 5.0), 0.0, 0.6);
    o.q *= l;
    float sigma = 1.0;
#ifdef SUNLIGHT_SHADOWS
    int cascade = 0;
    vec4 shifted = vec4(vPosition, 1.0) + vec4(F.s, F.t, 0.0, 0.0);
    sigma = SunlightShadowAtten(shifted.stp, (uSunlightViewMatrix * vec4(vPosition, 1.0)).stp + vec3(F.s, F.t, 0.0), vNormal_ViewSpaceDepth.q, uSunlightShadowMap, uSunlightShadowTranslucencyMap, 1.0, cascade);
#endif
    vec3 W = vColour.stp;
#ifdef WATER_FOAM_MAP
    float b = uWaterTickFadeFoamScaleFoamDepth.q;
    float P = clamp((b > 0.0 ? 1.0 : 0.0) * min(1.0, 1.0 - min(depth / max(b, 1e-6), 1.0)), 0.0, 1.0);
    float A = tick + vPosition.s * 0.0001 + vPosition.p * 0.0001;
    float I = pow(max(0.0, cos(abs(depth) * 0.005 + A + tau * 4.0)), 8.0);
    float J = pow(max(0.0, cos(abs(depth) * 0.005 - A + tau * 8.0)), 4.0);
    float omega = min(1.0, I + J * P) * max(0.2 - phi, 0.0);
    vec4 foam = texture2D(uWaterTextureFoam, firstUV) * uWaterTickFadeFoamScaleFoamDepth.p;
    W = mix(W, foam.stp * foam.q, omega * P);
#endif
#ifdef SUNLIGHT_DIRECT_LIGHTING
    o.stp += W * (dot(h, uInvSunDirection) * 0.5 + 0.5) * (1.0 - l) * uSunColour * sigma;
#else
    o.stp = vColour.stp * 2.0;
    o.q = 1.0;
#endif
    vec3 env = vec3(0.0);
#ifdef GLOBAL_ENVIRONMENTMAPPING
    vec3 r = reflect(s, h);
    r = vec3(r.s, max(r.t, 0.0), -r.p);
    env = textureCubeSRGB(uGlobalEnvironmentMap, r).stp;
#ifdef FOG_DISTANCE
    vec3 rn = normalize(r);
    env = mix(env, uFogColour.stp, clamp(pow(1.0 - clamp(rn.t + uFogParams.q, 0.0, 1.0), uFogParams.p), 0.0, 1.0));
#endif
#endif
#ifdef REFLECTION
    vec4 p = uWaterReflectionViewportParams;
    vec2 k = (gl_FragCoord.st + F) * uViewportLookupScale.st;
    k = vec2((k.s - p.s) * p.t, (k.t - p.p) * p.q);
    vec4 R = texture2D(uReflectionMap, vec2(1.0 - k.s, k.t));
    if (R.q < 1.0)
    {
        k = gl_FragCoord.st * uViewportLookupScale.st;
        k = vec2((k.s - p.s) * p.t, (k.t - p.p) * p.q);
        R = texture2D(uReflectionMap, vec2(1.0 - k.s, k.t));
#ifdef GLOBAL_ENVIRONMENTMAPPING
        if (R.q == 0.0)
            R = vec4(env, 1.0);
#endif
    }
    o.stp += R.stp * mix(W, vec3(1.0), l) * uWaterReflectionMapContribution;
#endif
    float z = 0.0;
    vec3 X = vec3(0.0);
#ifdef REFRACTION
    if (uWaterFeatureFlags.s >= 1.0)
    {
        vec2 y = h.sp * min(sqrt(max(depth, 0.0)) * 2.0, 128.0);
        vec2 Z = (gl_FragCoord.st + y * o.q * 2.0) * uViewportLookupScale.st;
        z = RefractionDepthAt(Z);
        if (z < gl_FragCoord.p || z >= 1.0)
            Z = gl_FragCoord.st * uViewportLookupScale.st;
        X = RefractionColourAt(Z).stp;
    }
#endif
#ifdef GLOBAL_ENVIRONMENTMAPPING
#ifdef REFLECTION
    if (uWaterReflectionMapContribution < 1.0)
        o.stp += env * (1.0 - uWaterReflectionMapContribution) * mix(W, vec3(1.0), l);
#else
    o.stp += env * mix(W, vec3(1.0), l);
#endif
#endif
#ifdef SPECULAR_LIGHTING
    vec4 B = uWaterNormalBRDFParams;
    vec3 H = normalize(uInvSunDirection - s);
    o.stp += uSunColour * uSunColour * l * clamp(uInvSunDirection.t, 0.0, 1.0) * ValdrennLegacyBRDF(H, h, B.p * 0.25) * (B.q * 1.8 + 0.2) * clamp(B.q - 0.05, 0.0, 1.0) * 25.0 * sigma;
#endif
    float Q = clamp(dist * 2e-08 * depth + o.q, 0.0, 1.0);
    o.stp = mix(o.stp, vec3(0.0), Q - o.q);
    o.q = Q;
#if defined(SUNLIGHT_DIRECT_LIGHTING) && (defined(LIGHT_SCATTERING) || defined(FOG_DISTANCE))
    o.stp = ApplyInOutScattering(o.stp, vOutScattering, vInScattering);
    o.q = mix(o.q, 1.0, vColour.q);
#endif
#ifdef REFRACTION
    if (uWaterFeatureFlags.s >= 1.0)
    {
        float j = 1.0 - o.q;
        o.stp *= o.q;
#ifdef WATER_EXTINCTION
        if (uWaterFeatureFlags.t >= 1.0 && z < 1.0)
        {
            float t = uZBufferParams.s / (uZBufferParams.t * z + uZBufferParams.p) - uZBufferParams.s / (uZBufferParams.t * gl_FragCoord.p + uZBufferParams.p);
            X = mix(X, vec3(0.0), clamp(t * uWaterExtinctionStrength / max(uWaterExtinctionColour * W, vec3(1e-6)), 0.0, 1.0));
        }
#endif
        o.stp += X * j;
    }
#endif
#ifdef DEBUG_ALBEDO
    if (uDebugReturn != 0.0)
    {
        gl_FragColor = vec4(W, 1.0);
        return;
    }
#endif
#ifdef DEBUG_NORMALS
    if (uDebugReturn != 0.0)
    {
        gl_FragColor = vec4(h * 0.5 + 0.5, 1.0);
        return;
    }
#endif
#if defined(DEBUG_SUNLIGHT_SHADOW_CASCADE) && defined(SUNLIGHT_SHADOWS)
    if (uDebugReturn != 0.0)
    {
        gl_FragColor = ShadowCascadeDebugColour(cascade);
        return;
    }
#endif
    gl_FragColor = o;
#endif
}
