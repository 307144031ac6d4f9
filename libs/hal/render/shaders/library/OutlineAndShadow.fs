uniform sampler2D sSourceTex;
uniform vec4 uSamplePixelSizeAndIteration;
uniform vec4 uOutlineColour;
uniform vec4 uShadowColourAndOffset;
in vec2 vTexCoord;
void main()
{
    vec4 c = texture2DLodCompat(sSourceTex, vTexCoord, 0.0);
    vec2 p = uSamplePixelSizeAndIteration.st;
    float around = 0.0;
    around = max(around, texture2DLodCompat(sSourceTex, vTexCoord + vec2(p.s, 0.0), 0.0).q);
    around = max(around, texture2DLodCompat(sSourceTex, vTexCoord - vec2(p.s, 0.0), 0.0).q);
    around = max(around, texture2DLodCompat(sSourceTex, vTexCoord + vec2(0.0, p.t), 0.0).q);
    around = max(around, texture2DLodCompat(sSourceTex, vTexCoord - vec2(0.0, p.t), 0.0).q);
    float shadow = texture2DLodCompat(sSourceTex, vTexCoord - uShadowColourAndOffset.q * p, 0.0).q;
    vec4 below = mix(vec4(uShadowColourAndOffset.stp, shadow), uOutlineColour, around);
    gl_FragColor = mix(below, c, c.q);
}
