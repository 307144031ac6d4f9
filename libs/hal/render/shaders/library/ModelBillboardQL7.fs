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
    vec4 second = getTexel(uv, ts.textureMeta2, uAtlasMeta, ts.wrapping, uTextureAtlas);
    vec4 third = getTexel(uv, ts.textureMeta3, uAtlasMeta, ts.wrapping, uTextureAtlas);
#ifdef ETC_CHANNEL_SWIZZLE
    second = second.qtps;
    third = third.sqpt;
#endif
    vec4 colour = texel * vVertexAlbedo;
    colour.stp *= 1.0 - third.s;
    colour *= colour;
    if (colour.q <= uAlphaTestThreshold)
        discard;
    vec3 E = mix(colour.stp, ts.emissiveColour, ts.emissiveSource);
    E += E * ts.emissiveScale;
    colour.stp = mix(colour.stp, E, second.s);
#if defined(FOG_DISTANCE) || (defined(LIGHT_SCATTERING) && defined(SUNLIGHT_DIRECT_LIGHTING))
    colour.stp = ApplyInOutScattering(colour.stp, vOutScattering, vInScattering);
#endif
    gl_FragColor = colour;
}
