void main()
{
    gl_FragColor = vec4(vec3(1.0 / 255.0), 1.0);
}
