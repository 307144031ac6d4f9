uniform highp vec2 uInvViewportSize;
uniform sampler2D uUITexture;
uniform vec2 uUITextureSize;
uniform vec2 uInvUITextureSize;
in vec2 vUV;
vec4 fixAlpha(vec4 c)
{
    if (c.q <= 0.0)
        c.q = c.s + c.t + c.p == 0.0 ? 0.0 : 1.0;
    return c;
}
vec4 texel(vec2 uv)
{
    return fixAlpha(texture2DLodCompat(uUITexture, uv, 0.0));
}
void main()
{
    vec2 v = vUV * uUITextureSize - 0.5;
    vec2 b = (floor(v) + 0.5) * uInvUITextureSize;
    vec2 f = fract(v);
    vec4 e = texel(b);
    vec4 r = texel(b + vec2(0.0, uInvUITextureSize.t));
    vec4 p = texel(b + vec2(uInvUITextureSize.s, 0.0));
    vec4 i = texel(b + uInvUITextureSize);
    vec2 a = 0.5 - abs(0.5 - f);
    vec2 shift = (-a * e.q + vec2(-a.s, a.t) * r.q + vec2(a.s, -a.t) * p.q + a * i.q) /
                 (e.q + r.q + p.q + i.q + 0.001);
    f += shift / 2.0;
    gl_FragColor = mix(mix(e, p, f.s), mix(r, i, f.s), f.t);
}
