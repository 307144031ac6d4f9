uniform sampler2D uTextureAtlas,uColTab;
flat in vec2 vAtlasSlot;
in vec2 vTextureUV;
in vec3 vColourUV_Alpha;
in float visibility;
in vec3 skyColour;
void main()
{
    vec4 t = texture2DLodCompat(uTextureAtlas, (vAtlasSlot + fract(vTextureUV)) / 16.0, 0.0);
    vec3 c = texture2DLodCompat(uColTab, vColourUV_Alpha.st, 0.0).stp * 1.03 + 0.035;
    if (vAtlasSlot.s != 0.0 || vAtlasSlot.t != 0.0)
        c = vec3(vColourUV_Alpha.s);
    float a = t.s + t.t + t.p == 0.0 ? 0.0 : vColourUV_Alpha.p;
    gl_FragColor = mix(vec4(skyColour, 1.0), vec4(t.stp * c, a), visibility);
}
