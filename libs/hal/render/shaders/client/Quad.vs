attribute vec2 aPosition;
out vec2 vUV;
void main()
{
    vUV = vec2(aPosition.s, 1.0 - aPosition.t);
    gl_Position = vec4(aPosition * 2.0 - 1.0, 0.0, 1.0);
}
