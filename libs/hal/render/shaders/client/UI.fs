uniform highp vec2 uInvViewportSize;
uniform sampler2D uUITexture;
in vec2 vUV;
vec4 fixAlpha(vec4 c)
{
    if (c.q <= 0.0)
        c.q = c.s + c.t + c.p == 0.0 ? 0.0 : 1.0;
    return c;
}
void main()
{
    gl_FragColor = fixAlpha(texture2DLodCompat(uUITexture, vUV, 0.0));
}
