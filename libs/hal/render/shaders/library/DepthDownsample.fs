uniform SAMPLER_2D_AUTO_MULTISAMPLE sDepthTex;
uniform vec4 uSamplePixelSizeAndIteration;
in vec2 vTexCoord;
float DepthTap(vec2 offset)
{
    return texture2DMultisample(sDepthTex, vTexCoord + offset * uSamplePixelSizeAndIteration.st, uSamplePixelSizeAndIteration.pq).s;
}
void main()
{
    float d = min(min(DepthTap(vec2(-0.5, -0.5)), DepthTap(vec2(0.5, -0.5))), min(DepthTap(vec2(-0.5, 0.5)), DepthTap(vec2(0.5, 0.5))));
    gl_FragColor = vec4(d, 0.0, 0.0, 1.0);
    gl_FragDepth = d;
}
