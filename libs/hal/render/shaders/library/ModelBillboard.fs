#include "Shared/NormalMap.inc"
void main()
{
    TextureSettings ts = getTextureSettings(vMaterialSettingsSlotXY);
    vec4 texel = getTexel(vTextureUV, ts.textureMeta1, uAtlasMeta, ts.wrapping, uTextureAtlas);
#ifdef HDR_SCALE
    vec4 second = SwizzleAtlasData(getTexel(vTextureUV, ts.textureMeta2, uAtlasMeta, ts.wrapping, uTextureAtlas));
    texel = HDRScale(texel, second.s);
#endif
    vec4 colour = texel * vVertexAlbedo;
    colour *= colour;
    if (colour.a <= uAlphaTestThreshold)
        discard;
#if defined(FOG_DISTANCE) || (defined(LIGHT_SCATTERING) && defined(SUNLIGHT_DIRECT_LIGHTING))
    colour.rgb = ApplyInOutScattering(colour.rgb, vOutScattering, vInScattering);
#endif
    gl_FragColor = colour;
}
