#include "Shared/NormalMap.inc"
#ifdef HEAT_HAZE
#define HEAT_HAZE_AMPLITUDE 0.004
#define HEAT_HAZE_FREQUENCY 31.0
#define HEAT_HAZE_SPEED 5.0
uniform highp float uTextureAnimationTime;
vec2 HeatHazeUV(vec2 uv)
{
    float t = uTextureAnimationTime * HEAT_HAZE_SPEED;
    return uv + vec2(sin(uv.t * HEAT_HAZE_FREQUENCY + t), cos(uv.s * HEAT_HAZE_FREQUENCY + t)) * HEAT_HAZE_AMPLITUDE;
}
#endif
void main()
{
    TextureSettings ts = getTextureSettings(vMaterialSettingsSlotXY);
    vec2 uv = vTextureUV;
#ifdef HEAT_HAZE
    uv = HeatHazeUV(uv);
#endif
    vec4 texel = getTexel(uv, ts.textureMeta1, uAtlasMeta, ts.wrapping, uTextureAtlas);
#ifdef HDR_SCALE
    vec4 second = SwizzleAtlasData(getTexel(uv, ts.textureMeta2, uAtlasMeta, ts.wrapping, uTextureAtlas));
    texel = HDRScale(texel, second.s);
#endif
    vec4 colour = texel * vVertexAlbedo;
    colour *= colour;
    if (colour.q <= uAlphaTestThreshold)
        discard;
#if defined(FOG_DISTANCE) || (defined(LIGHT_SCATTERING) && defined(SUNLIGHT_DIRECT_LIGHTING))
    colour.stp = ApplyInOutScattering(colour.stp, vOutScattering, vInScattering);
#endif
    gl_FragColor = colour;
}
