#version 410 core
// One direction of the two mask blurs. Run 0 blurs r into g (small
// Gaussian, sigma 2 texels) and b (wide, three-texel steps); run 1 blurs
// those g and b along the other axis. r and a pass through. The pass has
// the source's size and every tap falls on a texel centre, so the taps are
// read texel by texel (the edge texel repeating, as the sampler clamps); dir
// is one texel along the blurred axis. Compiled with BLUR_NARROW_ONLY, for
// frames in which nothing reads the wide copy, b is 0.
in vec2 uv;
out vec4 fragColor;

uniform sampler2D src;
uniform vec2 dir;
uniform int passIndex;

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(src, 0) - 1;
    ivec2 step = ivec2(sign(dir));
    vec4 c = texelFetch(src, p, 0);
    bool second = passIndex > 0;
    float small = 0.0;
    float smallWeight = 0.0;
    for (int i = -4; i <= 4; ++i) {
        float w = exp(-float(i * i) / 8.0);
        vec4 s = texelFetch(src, clamp(p + step * i, ivec2(0), last), 0);
        small += w * (second ? s.g : s.r);
        smallWeight += w;
    }
    float large = 0.0;
    float largeWeight = 1.0;
#ifndef BLUR_NARROW_ONLY
    largeWeight = 0.0;
    for (int i = -7; i <= 7; ++i) {
        float w = exp(-float(i * i) / 32.0);
        vec4 s = texelFetch(src, clamp(p + step * (3 * i), ivec2(0), last), 0);
        large += w * (second ? s.b : s.r);
        largeWeight += w;
    }
#endif
    fragColor = vec4(c.r, small / smallWeight, large / largeWeight, c.a);
}
