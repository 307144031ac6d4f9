uniform samplerCube sSourceTex;
in vec2 vTexCoord;
void main()
{
    float phi = (vTexCoord.s * 2.0 - 1.0) * 3.14159265;
    float theta = (vTexCoord.t - 0.5) * 3.14159265;
    vec3 d = vec3(cos(theta) * sin(phi), sin(theta), -cos(theta) * cos(phi));
    gl_FragColor = vec4(textureCubeLodCompat(sSourceTex, d, 0.0).stp, 1.0);
}
