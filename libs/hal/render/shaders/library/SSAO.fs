#include "Shared/DepthUtils.inc"
uniform highp mat4 uSceneProjectionMatrix;
uniform highp mat4 uSceneInvProjMatrix;
uniform sampler2D uNoiseTexture;
uniform SAMPLER_2D_AUTO_MULTISAMPLE uNormalTexture;
uniform SAMPLER_2D_AUTO_MULTISAMPLE uDepthTexture;
uniform vec4 uParams;
uniform vec2 uInverseNoiseTexSize;
uniform float uZFar;
uniform float uMinSamples;
uniform float uBaseSamples;
in vec2 vTextureUV;
void main()
{
    vec2 ms = uViewportLookupScale.pq;
#ifdef GENERATE_NORMALS
    float depth = texture2DMultisample(uDepthTexture, vTextureUV, ms).s;
    if (depth >= 1.0)
    {
        gl_FragColor = vec4(1.0);
        return;
    }
    vec3 e = ViewPositionFromDepth(vTextureUV, depth, uSceneInvProjMatrix);
    vec2 px = uViewportLookupScale.st;
    vec2 uvRight = vTextureUV + vec2(px.s, 0.0);
    vec2 uvUp = vTextureUV + vec2(0.0, px.t);
    vec3 nv = ViewNormalFromPositions(e, ViewPositionFromDepth(uvRight, texture2DMultisample(uDepthTexture, uvRight, ms).s, uSceneInvProjMatrix), ViewPositionFromDepth(uvUp, texture2DMultisample(uDepthTexture, uvUp, ms).s, uSceneInvProjMatrix));
#else
    vec4 n = texture2DMultisample(uNormalTexture, vTextureUV, ms);
    if (all(equal(n, vec4(0.0))))
    {
        gl_FragColor = vec4(1.0);
        return;
    }
    vec3 nv = n.stp * 2.0 - 1.0;
    vec3 e = ViewPositionFromDepth(vTextureUV, texture2DMultisample(uDepthTexture, vTextureUV, ms).s, uSceneInvProjMatrix);
#endif
    float r = uParams.q / e.p;
    float t = max(uBaseSamples * uZFar / (uZFar + uBaseSamples * e.p), uMinSamples);
    int k = int(min(uBaseSamples, t));
    float o = 0.0;
    for (int i = 0; i < k; ++i)
    {
        float a = float(i) * uInverseNoiseTexSize.s;
        vec2 v = normalize(texture2DLodCompat(uNoiseTexture, vec2(a, a * uInverseNoiseTexSize.t), 0.0).st * 2.0 - 1.0);
        vec2 uv = vTextureUV + v * r;
        vec3 s = ViewPositionFromDepth(uv, texture2DMultisample(uDepthTexture, uv, ms).s, uSceneInvProjMatrix);
        vec3 d = s - e;
        o += max(0.0, dot(d, nv) - uParams.p) / (dot(d, d) + 0.00001);
    }
    float f = max(0.0, 1.0 - 2.0 * uParams.t / t * o);
    gl_FragColor = vec4(f, f, f, 1.0);
}
