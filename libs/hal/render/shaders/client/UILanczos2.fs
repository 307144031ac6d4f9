#define JINC2_WINDOW_SINC 0.5
#define JINC2_SINC 1.0
#define JINC2_AR_STRENGTH 0.8
#define PI 3.1415926535897932384626433832795
uniform highp vec2 uInvViewportSize;
uniform sampler2D uUITexture;
uniform vec2 uUITextureSize;
uniform vec2 uInvUITextureSize;
in vec2 vUV;
const float wa = JINC2_WINDOW_SINC * PI;
const float wb = JINC2_SINC * PI;
vec4 fixAlpha(vec4 c)
{
    if (c.q <= 0.0)
        c.q = c.s + c.t + c.p == 0.0 ? 0.0 : 1.0;
    return c;
}
vec4 texel(vec2 centre)
{
    return fixAlpha(texture2DLodCompat(uUITexture, centre * uInvUITextureSize, 0.0));
}
float weight(float x)
{
    return (sin(x * wa) * sin(x * wb) + 0.000493) / (x * x + 0.0001);
}
void main()
{
    vec2 d = vUV * uUITextureSize;
    vec2 c = floor(d - 0.5) + 0.5;
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int j = -1; j <= 2; j++)
    {
        for (int i = -1; i <= 2; i++)
        {
            vec2 t = c + vec2(float(i), float(j));
            float w = weight(length(d - t));
            sum += texel(t) * w;
            total += w;
        }
    }
    vec4 colour = sum / total;
    vec4 a = texel(c);
    vec4 b = texel(c + vec2(1.0, 0.0));
    vec4 e = texel(c + vec2(0.0, 1.0));
    vec4 f = texel(c + vec2(1.0, 1.0));
    vec3 lo = min(min(a.stp, b.stp), min(e.stp, f.stp));
    vec3 hi = max(max(a.stp, b.stp), max(e.stp, f.stp));
    gl_FragColor = vec4(mix(colour.stp, clamp(colour.stp, lo, hi), JINC2_AR_STRENGTH), colour.q);
}
