uniform SAMPLER_2D_AUTO_MULTISAMPLE sDepthTex;
uniform vec4 uSamplePixelSizeAndIteration;
in vec2 vTexCoord;
#if MSAA_SAMPLERS_ENABLED
float DepthTap(vec2 offset)
{
    return texture2DMultisample(sDepthTex, vTexCoord + offset * uSamplePixelSizeAndIteration.st, uSamplePixelSizeAndIteration.pq).s;
}
#endif
void main()
{
#if MSAA_SAMPLERS_ENABLED
    float d = min(min(DepthTap(vec2(-0.5, -0.5)), DepthTap(vec2(0.5, -0.5))), min(DepthTap(vec2(-0.5, 0.5)), DepthTap(vec2(0.5, 0.5))));
#else
    // The 2 x 2 texels around the pixel: a quarter texel in from their
    // shared corner, the hardware's footprint and the header's own four
    // reads of its first texel agree.
    vec2 px = uSamplePixelSizeAndIteration.st;
    vec4 g = textureGatherCompat(sDepthTex, vTexCoord - 0.25 * px, px);
    float d = min(min(g.s, g.t), min(g.p, g.q));
#endif
    gl_FragColor = vec4(d, 0.0, 0.0, 1.0);
    gl_FragDepth = d;
}
