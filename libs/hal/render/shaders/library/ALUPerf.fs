uniform mat4 uMatA;
uniform mat4 uMatAInv;
uniform float uT;
in vec2 vTexCoord;
void main()
{
    vec4 v = vec4(vTexCoord, uT, 1.0);
    for (int i = 0; i < 64; ++i)
        v = uMatAInv * (uMatA * v) + vec4(sin(v.s + uT) * 1e-6);
    gl_FragColor = vec4(fract(v.stp), 1.0);
}
