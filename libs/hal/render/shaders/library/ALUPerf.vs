attribute vec3 aPos;
uniform mat4 uMatA;
uniform mat4 uMatAInv;
uniform float uT;
out vec2 vTexCoord;
void main()
{
    vec4 p = vec4(aPos, 1.0);
    for (int i = 0; i < 16; ++i)
        p = uMatAInv * (uMatA * p);
    vTexCoord = p.st * 0.5 + 0.5 + vec2(uT * 0.0);
    gl_Position = p;
}
