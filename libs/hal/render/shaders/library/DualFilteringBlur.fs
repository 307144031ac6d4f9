uniform sampler2D sSourceTex;
uniform vec4 uSamplePixelSizeAndIteration;
in vec2 vTexCoord;
vec4 DualTap(vec2 offset)
{
    return texture2DLodCompat(sSourceTex, vTexCoord + offset * uSamplePixelSizeAndIteration.st, 0.0);
}
void main()
{
#ifdef DOWNSAMPLE_PASS
    vec4 sum = DualTap(vec2(0.0)) * 4.0;
    sum += DualTap(vec2(-1.0, -1.0)) + DualTap(vec2(1.0, 1.0)) + DualTap(vec2(1.0, -1.0)) + DualTap(vec2(-1.0, 1.0));
    gl_FragColor = sum / 8.0;
#else
    vec4 sum = DualTap(vec2(-2.0, 0.0)) + DualTap(vec2(2.0, 0.0)) + DualTap(vec2(0.0, -2.0)) + DualTap(vec2(0.0, 2.0));
    sum += (DualTap(vec2(-1.0, 1.0)) + DualTap(vec2(1.0, 1.0)) + DualTap(vec2(1.0, -1.0)) + DualTap(vec2(-1.0, -1.0))) * 2.0;
    gl_FragColor = sum / 12.0;
#endif
}
