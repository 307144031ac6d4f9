#include "Shared/DepthUtils.inc"
#define HBAO_DIRECTIONS 4
#define HBAO_STEPS 4
uniform highp mat4 uSceneInvProjMatrix;
uniform sampler2D uNoiseTexture;
uniform SAMPLER_2D_AUTO_MULTISAMPLE uNormalTexture;
uniform SAMPLER_2D_AUTO_MULTISAMPLE uDepthTexture;
uniform vec4 uParams;
in vec2 vTextureUV;
void main()
{
    vec2 v = vTextureUV;
    vec2 ms = uViewportLookupScale.pq;
    float depth = texture2DMultisample(uDepthTexture, v, ms).s;
    vec3 p = ViewPositionFromDepth(v, depth, uSceneInvProjMatrix);
    vec2 s = uViewportLookupScale.st;
#ifdef GENERATE_NORMALS
    if (depth >= 1.0)
    {
        gl_FragColor = vec4(1.0);
        return;
    }
    vec2 uvRight = v + vec2(s.s, 0.0);
    vec2 uvUp = v + vec2(0.0, s.t);
    vec3 nv = ViewNormalFromPositions(p, ViewPositionFromDepth(uvRight, texture2DMultisample(uDepthTexture, uvRight, ms).s, uSceneInvProjMatrix), ViewPositionFromDepth(uvUp, texture2DMultisample(uDepthTexture, uvUp, ms).s, uSceneInvProjMatrix));
#else
    vec4 n = texture2DMultisample(uNormalTexture, v, ms);
    if (all(equal(n, vec4(0.0))))
    {
        gl_FragColor = vec4(1.0);
        return;
    }
    vec3 nv = n.stp * 2.0 - 1.0;
#endif
    vec3 j = texture2DLodCompat(uNoiseTexture, gl_FragCoord.st * 0.25, 0.0).stp;
    float st = uViewportLookupScale.q * uParams.s / p.p / float(HBAO_STEPS + 1);
    float sum = 0.0;
    for (int c = 0; c < HBAO_DIRECTIONS; ++c)
    {
        float a = 6.28318530718 * float(c) / float(HBAO_DIRECTIONS);
        vec2 d0 = vec2(cos(a), sin(a));
        vec2 d = vec2(d0.s * j.s - d0.t * j.t, d0.s * j.t + d0.t * j.s);
        float ray = j.p * st + 1.0;
        for (int i = 0; i < HBAO_STEPS; ++i)
        {
            vec2 uv = floor(ray * d + 0.5) * s + v;
            vec3 q = ViewPositionFromDepth(uv, texture2DMultisample(uDepthTexture, uv, ms).s, uSceneInvProjMatrix) - p;
            float l2 = dot(q, q);
            sum += clamp(dot(nv, q) * inversesqrt(l2) - uParams.p, 0.0, 1.0) * clamp(l2 * uParams.t + 1.0, 0.0, 1.0);
            ray += st;
        }
    }
    float ao = clamp(1.0 - 2.0 * sum / ((1.0 - uParams.p) * float(HBAO_DIRECTIONS * HBAO_STEPS)), 0.0, 1.0);
    gl_FragColor = vec4(vec3(pow(ao, uParams.q)), 1.0);
}
