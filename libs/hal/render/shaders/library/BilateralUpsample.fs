uniform sampler2D sSourceTex;
uniform sampler2D sDepthTex;
uniform sampler2D sDepthHalfTex;
uniform vec4 uSamplePixelSizeAndIteration;
in vec2 vTexCoord;
void main()
{
    float full = texture2DLodCompat(sDepthTex, vTexCoord, 0.0).s;
    vec2 h = uSamplePixelSizeAndIteration.st;
    vec2 offsets[4];
    offsets[0] = vec2(-h.s, -h.t);
    offsets[1] = vec2(h.s, -h.t);
    offsets[2] = vec2(-h.s, h.t);
    offsets[3] = h;
    vec4 sum = vec4(0.0);
    float weights = 0.0;
    for (int i = 0; i < 4; ++i)
    {
        vec2 uv = vTexCoord + offsets[i];
        float w = 1.0 / (abs(texture2DLodCompat(sDepthHalfTex, uv, 0.0).s - full) + 1e-4);
        sum += texture2DLodCompat(sSourceTex, uv, 0.0) * w;
        weights += w;
    }
    gl_FragColor = sum / weights;
}
