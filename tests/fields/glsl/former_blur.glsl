#version 410 core
// One direction of the two mask blurs. Run 0 blurs r into g (small
// Gaussian, sigma 2 texels) and b (wide, three-texel steps); run 1 blurs
// those g and b along the other axis. r and a pass through.
in vec2 uv;
out vec4 fragColor;

uniform sampler2D src;
uniform vec2 dir;
uniform int passIndex;

void main()
{
    vec4 c = texture(src, uv);
    bool second = passIndex > 0;
    float small = 0.0;
    float smallWeight = 0.0;
    for (int i = -4; i <= 4; ++i) {
        float w = exp(-float(i * i) / 8.0);
        vec4 s = texture(src, uv + dir * float(i));
        small += w * (second ? s.g : s.r);
        smallWeight += w;
    }
    float large = 0.0;
    float largeWeight = 0.0;
    for (int i = -7; i <= 7; ++i) {
        float w = exp(-float(i * i) / 32.0);
        vec4 s = texture(src, uv + dir * float(3 * i));
        large += w * (second ? s.b : s.r);
        largeWeight += w;
    }
    fragColor = vec4(c.r, small / smallWeight, large / largeWeight, c.a);
}
