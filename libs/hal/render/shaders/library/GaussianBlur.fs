#define GAUSSIAN_BLUR_ENTRIES 13
uniform sampler2D sSourceTex;
uniform vec4 uSampleOffsetsWeights[GAUSSIAN_BLUR_ENTRIES];
in vec2 vTexCoord;
void main()
{
    vec4 sum = vec4(0.0);
    for (int i = 0; i < GAUSSIAN_BLUR_ENTRIES; ++i)
    {
        vec4 e = uSampleOffsetsWeights[i];
        sum += texture2DLodCompat(sSourceTex, vTexCoord + e.st, 0.0) * e.p;
    }
    gl_FragColor = sum;
}
