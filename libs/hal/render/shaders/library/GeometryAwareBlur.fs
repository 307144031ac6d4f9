#include "Shared/DepthUtils.inc"
#define BLUR_KERNEL_RADIUS 3
#define BLUR_SIGMA 1.5
uniform sampler2D uSSAOTexture;
uniform SAMPLER_2D_AUTO_MULTISAMPLE uDepthTexture;
uniform highp vec4 uGeometryAwareBlurParams;
in vec2 vTextureUV;
void main()
{
    vec2 ms = uViewportLookupScale.pq;
    vec4 c = texture2DLodCompat(uSSAOTexture, vTextureUV, 0.0);
    float r = c.s;
    float d = texture2DMultisample(uDepthTexture, vTextureUV, ms).s;
    if (d == 1.0)
    {
        gl_FragColor = vec4(1.0);
        return;
    }
    float z = ViewDepthFromDepth(d, uGeometryAwareBlurParams.stp);
#ifdef BLUR_VERTICAL
    vec2 dir = vec2(0.0, uViewportLookupScale.t);
    ivec2 idir = ivec2(0, 1);
#else
    vec2 dir = vec2(uViewportLookupScale.s, 0.0);
    ivec2 idir = ivec2(1, 0);
#endif
    float ws = 1.0;
    for (int i = -BLUR_KERNEL_RADIUS; i <= BLUR_KERNEL_RADIUS; ++i)
    {
        if (i == 0)
            continue;
        vec2 uv = vTextureUV + dir * float(i);
        float o = texture2DLodCompat(uSSAOTexture, uv, 0.0).s;
#if MSAA_SAMPLERS_ENABLED
        float sd = texelFetch(uDepthTexture, ivec2(vTextureUV * ms) + idir * i, 0).s;
#else
        float sd = texture2DLodCompat(uDepthTexture, uv, 0.0).s;
#endif
        float dz = (ViewDepthFromDepth(sd, uGeometryAwareBlurParams.stp) - z) * uGeometryAwareBlurParams.q;
        float w = exp2(-float(i * i) / (2.0 * BLUR_SIGMA * BLUR_SIGMA) - dz * dz);
        r += o * w;
        ws += w;
    }
    gl_FragColor = vec4(r / ws, c.tpq);
}
