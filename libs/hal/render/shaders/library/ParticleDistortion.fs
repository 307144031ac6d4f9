#include "ParticleCommon.inc"
#include "Shared/NormalMap.inc"
void SampleDistortion(vec2 uv, TextureSettings s, out vec4 colour, out vec3 n, out float strength)
{
    vec4 t0 = getTexel(uv, s.textureMeta1, uAtlasMeta, s.wrapping, uTextureAtlas);
    vec4 t1 = SwizzleAtlasData(getTexel(uv, s.textureMeta2, uAtlasMeta, s.wrapping, uTextureAtlas));
    colour = vVertexAlbedo * t0;
    n = normalize(UnpackAtlasNormal(t1, 1.0));
    strength = t1.s;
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
    float t;
    SampleDistortion(vTextureUV.st, s, colour, n, t);
    if (vUVInterpolationAmount > 0.0)
    {
        vec4 colour2;
        vec3 n2;
        float t2;
        SampleDistortion(vTextureUV.pq, s, colour2, n2, t2);
        colour = mix(colour, colour2, vUVInterpolationAmount);
        n = normalize(mix(n, n2, vUVInterpolationAmount));
        t = mix(t, t2, vUVInterpolationAmount);
    }
    if (t <= 0.01)
        discard;
#ifdef SOFT_PARTICLES
    float fade = 1.0;
#ifdef VIEWPORTLOOKUPSCALE
    fade = clamp((RefractionViewDepthAt(gl_FragCoord.st * uViewportLookupScale.st) - vViewSpaceDepth) * uParticleInvSoftScale, 0.0, 1.0);
#endif
    colour.q *= fade;
#endif
    if (colour.q <= 0.01)
        discard;
    t *= 255.0;
    n = mix(vec3(0.0, 1.0, 0.0), n, colour.q);
    vec3 tint = mix(vec3(1.0), colour.stp, colour.q);
    vec2 screen = gl_FragCoord.st * uViewportLookupScale.st;
    vec2 u = screen + n.sp * t / uRefractionViewportLookupScale.pq;
#ifdef PARTICLE_REFRACTION_DEPTH_CHECK_ENABLED
    if (RefractionDepthAt(u + n.sp * 3.0 / uRefractionViewportLookupScale.pq) < gl_FragCoord.p)
        u = screen;
#endif
    gl_FragColor = vec4(tint * RefractionColourAt(u).stp, colour.q);
}
