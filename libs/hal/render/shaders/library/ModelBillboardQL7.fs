void main()
{
    TextureSettings ts = getTextureSettings(vMaterialSettingsSlotXY);
    vec4 texel = getTexel(vTextureUV, ts.textureMeta1, uAtlasMeta, ts.wrapping, uTextureAtlas);
    vec4 second = getTexel(vTextureUV, ts.textureMeta2, uAtlasMeta, ts.wrapping, uTextureAtlas);
    vec4 third = getTexel(vTextureUV, ts.textureMeta3, uAtlasMeta, ts.wrapping, uTextureAtlas);
#ifdef ETC_CHANNEL_SWIZZLE
    second = second.qtps;
    third = third.sqpt;
#endif
    vec4 colour = texel * vVertexAlbedo;
    colour.rgb *= 1.0 - third.s;
    colour *= colour;
    if (colour.a <= uAlphaTestThreshold)
        discard;
    vec3 E = mix(colour.rgb, ts.emissiveColour, ts.emissiveSource);
    E += E * ts.emissiveScale;
    colour.rgb = mix(colour.rgb, E, second.s);
#if defined(FOG_DISTANCE) || (defined(LIGHT_SCATTERING) && defined(SUNLIGHT_DIRECT_LIGHTING))
    colour.rgb = ApplyInOutScattering(colour.rgb, vOutScattering, vInScattering);
#endif
    gl_FragColor = colour;
}
