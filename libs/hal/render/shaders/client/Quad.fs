uniform highp vec2 uInvViewportSize;
uniform sampler2D uTexture;
void main()
{
    gl_FragColor = texture2DLodCompat(uTexture, gl_FragCoord.st * uInvViewportSize, 0.0);
}
